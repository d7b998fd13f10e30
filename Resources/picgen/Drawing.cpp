/*
 * These are the drawing primitives of the picture generator: pictures sized at a shared drawing
 * ratio, a UI font, conversion of alpha pictures into key-coloured skins, rounded panels, an SVG
 * mark and vector glyphs. The ratio and the mark renderer are file-level state. SetDrawingRatio
 * must be called before Blank or Opaque for new pictures to carry that ratio. SetMarkSource must
 * be called before DrawMark, which otherwise draws nothing. Glyphs are laid out in fractions of
 * the largest square centred in their box, so one set of coordinates serves every size.
 */
#include "Drawing.h"

#include <QPainterPath>
#include <QSvgRenderer>
#include <QtMath>

#include <memory>

namespace {
// Null until SetMarkSource runs, and replaced by each later call.
std::unique_ptr<QSvgRenderer> MarkRenderer;
// Starts at 1. Each picture made afterwards has its pixel dimensions multiplied by it.
int Ratio = 1;

QImage Picture(int width, int height, QImage::Format format) {
    // The pixel size is the logical size times the ratio. Setting the device pixel ratio lets a
    // QPainter work in logical units. At ratio 2, Blank(31, 27) has 62 by 54 pixels but is drawn
    // as 31 by 27.
    QImage image(width * Ratio, height * Ratio, format);
    image.setDevicePixelRatio(Ratio);
    return image;
}

QPen Stroke(const QColor& color, qreal width) {
    QPen pen(color, width);
    // Round caps and joins give the stroked glyph lines soft ends and corners.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}
} // namespace

QFont UiFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void SetDrawingRatio(int ratio) {
    Ratio = ratio;
}

int DrawingRatio() {
    return Ratio;
}

QImage Blank(int width, int height) {
    // A new QImage holds uninitialised data, so it is filled transparent here. Opaque leaves the
    // filling to its caller.
    QImage image = Picture(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage Opaque(int width, int height) {
    return Picture(width, height, QImage::Format_RGB32);
}

QImage ToSkin(const QImage& drawn, const QColor& under) {
    // The output matches the input's size and ratio and starts as solid `under`. Compositing the
    // drawing over it blends half-transparent edges toward `under` rather than toward the key
    // colour.
    QImage out(drawn.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(drawn.devicePixelRatio());
    out.fill(under);
    {
        // The painter lives in its own block so that painting has ended before the scan lines are
        // read and written directly.
        QPainter p(&out);
        p.drawImage(0, 0, drawn);
    }
    // Converting to unpremultiplied ARGB32 lets qAlpha read each pixel's true alpha. Below 128 a
    // pixel becomes exactly the key colour: an edge pixel at alpha 100 turns to key, while one at
    // 200 keeps its blend over `under`.
    const QImage source = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(in[x]) < 128) line[x] = Look::Transparent.rgb();
    }
    return out;
}

// save and restore keep the caller's pen and brush. The half-pixel inset puts the 1-pixel border
// on whole pixels.
void RoundedPanel(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border) {
    p.save();
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

void SetMarkSource(const QString& svgPath) {
    // The renderer loads the file when constructed. A path that fails leaves it invalid, and
    // DrawMark then draws nothing.
    MarkRenderer = std::make_unique<QSvgRenderer>(svgPath);
}

void DrawMark(QPainter& p, const QRectF& box) {
    if (MarkRenderer && MarkRenderer->isValid()) MarkRenderer->render(&p, box);
}

void DrawGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // `s` is the side of the largest square centred in the box. The stroke is s/11 but never under
    // 1.4: a 20 box gives about 1.82, and a 15 box gives 1.4 because 15/11 is only 1.36.
    const qreal s = qMin(box.width(), box.height());
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const qreal w = qMax<qreal>(1.4, s / 11.0);
    // `at` maps fractions of that square to points, so at(0.5, 0.5) is its centre whatever the box
    // size.
    auto at = [&](qreal fx, qreal fy) { return QPointF(b.left() + fx * s, b.top() + fy * s); };
    p.setPen(Stroke(color, w));
    p.setBrush(Qt::NoBrush);

    // Each name draws its own shape, and a name not in this chain draws nothing.
    if (name == "home") {
        QPainterPath roof;
        roof.moveTo(at(0.08, 0.50));
        roof.lineTo(at(0.50, 0.12));
        roof.lineTo(at(0.92, 0.50));
        p.drawPath(roof);
        QPainterPath body;
        body.moveTo(at(0.22, 0.40));
        body.lineTo(at(0.22, 0.88));
        body.lineTo(at(0.78, 0.88));
        body.lineTo(at(0.78, 0.40));
        p.drawPath(body);
        p.setBrush(color);
        p.drawRect(QRectF(at(0.42, 0.60), at(0.58, 0.88)));
    } else if (name == "mail") {
        p.drawRoundedRect(QRectF(at(0.08, 0.22), at(0.92, 0.80)), s * 0.06, s * 0.06);
        QPainterPath flap;
        flap.moveTo(at(0.10, 0.26));
        flap.lineTo(at(0.50, 0.56));
        flap.lineTo(at(0.90, 0.26));
        p.drawPath(flap);
    } else if (name == "help" || name == "about") {
        p.drawEllipse(QRectF(at(0.08, 0.08), at(0.92, 0.92)));
        // The font is 58 percent of `s`, so an `s` of 20 gives 12 pixels. The character is nudged
        // down by 2 percent of `s`, and the pen now becomes a plain pen in `color`.
        QFont f = UiFont(qRound(s * 0.58), true);
        p.setFont(f);
        p.setPen(color);
        p.drawText(b.translated(0, s * 0.02), Qt::AlignCenter, name == "help" ? "?" : "i");
    } else if (name == "minimize") {
        p.drawLine(at(0.22, 0.68), at(0.78, 0.68));
    } else if (name == "close") {
        p.drawLine(at(0.25, 0.25), at(0.75, 0.75));
        p.drawLine(at(0.75, 0.25), at(0.25, 0.75));
    } else if (name == "folder") {
        QPainterPath folder;
        folder.moveTo(at(0.08, 0.24));
        folder.lineTo(at(0.38, 0.24));
        folder.lineTo(at(0.46, 0.34));
        folder.lineTo(at(0.92, 0.34));
        folder.lineTo(at(0.92, 0.82));
        folder.lineTo(at(0.08, 0.82));
        folder.closeSubpath();
        QColor fill = color;
        // The folder body is filled at a quarter of the ink's opacity, while its outline and flap
        // line stay at full strength.
        fill.setAlphaF(0.25);
        p.setBrush(fill);
        p.drawPath(folder);
        p.drawLine(at(0.08, 0.44), at(0.92, 0.44));
    } else if (name == "gear") {
        // The gear has eight teeth, one every 45 degrees, each running from 0.30 s to 0.44 s from
        // the centre with a pen 1.6 times thicker. Then come an outer ring of radius 0.28 s and a
        // hub of 0.10 s.
        const QPointF c = b.center();
        p.setPen(Stroke(color, w * 1.6));
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(c + QPointF(qCos(a), qSin(a)) * s * 0.30, c + QPointF(qCos(a), qSin(a)) * s * 0.44);
        }
        p.setPen(Stroke(color, w));
        p.drawEllipse(c, s * 0.28, s * 0.28);
        p.drawEllipse(c, s * 0.10, s * 0.10);
    } else if (name == "add" || name == "remove") {
        p.setPen(Stroke(color, w * 1.3));
        p.drawLine(at(0.20, 0.50), at(0.80, 0.50));
        // Add and remove share the horizontal bar, and add alone gets the vertical one.
        if (name == "add") p.drawLine(at(0.50, 0.20), at(0.50, 0.80));
    } else if (name == "clear") {
        // A waste basket.
        p.drawLine(at(0.14, 0.24), at(0.86, 0.24));
        p.drawLine(at(0.38, 0.24), at(0.40, 0.12));
        p.drawLine(at(0.40, 0.12), at(0.60, 0.12));
        p.drawLine(at(0.60, 0.12), at(0.62, 0.24));
        QPainterPath can;
        can.moveTo(at(0.22, 0.30));
        can.lineTo(at(0.28, 0.90));
        can.lineTo(at(0.72, 0.90));
        can.lineTo(at(0.78, 0.30));
        p.drawPath(can);
        p.drawLine(at(0.42, 0.40), at(0.43, 0.78));
        p.drawLine(at(0.58, 0.40), at(0.57, 0.78));
    } else if (name == "convert") {
        p.setPen(Stroke(color, w * 1.2));
        p.drawLine(at(0.12, 0.50), at(0.80, 0.50));
        QPainterPath head;
        head.moveTo(at(0.56, 0.24));
        head.lineTo(at(0.86, 0.50));
        head.lineTo(at(0.56, 0.76));
        p.drawPath(head);
    } else if (name == "play") {
        QPainterPath tri;
        tri.moveTo(at(0.28, 0.18));
        tri.lineTo(at(0.82, 0.50));
        tri.lineTo(at(0.28, 0.82));
        tri.closeSubpath();
        p.setBrush(color);
        p.drawPath(tri);
    } else if (name == "pause") {
        // Pause and stop are pure fills with no pen, so their edges are not widened by a stroke.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(at(0.24, 0.18), at(0.42, 0.82)), s * 0.03, s * 0.03);
        p.drawRoundedRect(QRectF(at(0.58, 0.18), at(0.76, 0.82)), s * 0.03, s * 0.03);
    } else if (name == "stop") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(at(0.22, 0.22), at(0.78, 0.78)), s * 0.06, s * 0.06);
    } else if (name == "file") {
        QPainterPath page;
        page.moveTo(at(0.22, 0.08));
        page.lineTo(at(0.62, 0.08));
        page.lineTo(at(0.80, 0.26));
        page.lineTo(at(0.80, 0.92));
        page.lineTo(at(0.22, 0.92));
        page.closeSubpath();
        p.drawPath(page);
        QPainterPath tri;
        tri.moveTo(at(0.42, 0.42));
        tri.lineTo(at(0.64, 0.57));
        tri.lineTo(at(0.42, 0.72));
        tri.closeSubpath();
        p.setBrush(color);
        p.drawPath(tri);
    } else if (name == "size") {
        // A stack of disks.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(at(0.14, 0.14 + i * 0.26), at(0.86, 0.34 + i * 0.26)), s * 0.05,
                              s * 0.05);
    } else if (name == "clock") {
        p.drawEllipse(QRectF(at(0.08, 0.08), at(0.92, 0.92)));
        p.drawLine(at(0.50, 0.50), at(0.50, 0.24));
        p.drawLine(at(0.50, 0.50), at(0.70, 0.62));
    } else if (name == "start" || name == "end") {
        const bool start = name == "start";
        // Start and end mirror each other. The pole sits at 0.30 with the flag pointing right to
        // 0.84, or at 0.70 with it pointing left to 0.16.
        const qreal x = start ? 0.30 : 0.70;
        p.drawLine(at(x, 0.12), at(x, 0.88));
        QPainterPath flag;
        flag.moveTo(at(x, 0.14));
        flag.lineTo(at(start ? 0.84 : 0.16, 0.30));
        flag.lineTo(at(x, 0.48));
        flag.closeSubpath();
        p.setBrush(color);
        p.drawPath(flag);
    } else if (name == "cut") {
        p.drawEllipse(QRectF(at(0.10, 0.62), at(0.36, 0.88)));
        p.drawEllipse(QRectF(at(0.64, 0.62), at(0.90, 0.88)));
        p.drawLine(at(0.30, 0.64), at(0.72, 0.10));
        p.drawLine(at(0.70, 0.64), at(0.28, 0.10));
    }
    // Restoring here keeps the pen, brush, font and render-hint changes inside this call.
    p.restore();
}
