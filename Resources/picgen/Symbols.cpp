// Symbols drawn for the skin: the message boxes' icons, the rows' marks after a batch, the About picture.
#include "Drawing.h"
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

enum class Sign { Cross, Exclamation, Question, Info, Check, Square };

// Round caps and joins keep the ends of the short, thick strokes and the corner of the check mark
// rounded rather than square.
QPen Round(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The sign itself, in `ink`, centred in the square `box`.
void DrawSign(QPainter& p, Sign sign, const QRectF& box, const QColor& ink) {
    // Every point is a fraction of the box's width only, so the sign keeps its size even when the
    // box's height is changed. The triangle badge relies on this when it hands over a shorter box.
    const qreal s = box.width();
    const auto at = [&](qreal fx, qreal fy) { return QPointF(box.left() + fx * s, box.top() + fy * s); };
    p.setBrush(Qt::NoBrush);
    // The stroke is 11 % of the box but never thinner than 1.6. For example, a 14 px mark has a
    // box 12.32 wide, which gives 1.36, so the floor applies; a 64 px badge gets about 6.2.
    p.setPen(Round(ink, qMax<qreal>(1.6, s * 0.11)));
    switch (sign) {
    case Sign::Cross:
        p.drawLine(at(0.33, 0.33), at(0.67, 0.67));
        p.drawLine(at(0.67, 0.33), at(0.33, 0.67));
        break;
    case Sign::Check:
        p.drawPolyline(QPolygonF({at(0.28, 0.52), at(0.44, 0.68), at(0.73, 0.35)}));
        break;
    case Sign::Square:
        // The square is filled with no pen, so the thick round pen does not widen it beyond the 33
        // %–67 % span.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(at(0.33, 0.33), at(0.67, 0.67)), s * 0.04, s * 0.04);
        break;
    case Sign::Exclamation:
        p.drawLine(at(0.5, 0.36), at(0.5, 0.62));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The dot is a filled circle of radius 6 % of the box, centred at 76 % height, below the
        // stroke that ends at 62 %.
        p.drawEllipse(at(0.5, 0.76), s * 0.06, s * 0.06);
        break;
    case Sign::Info:
    case Sign::Question: {
        // The font size follows the box, so a 64 px badge with a 56.32 wide box gets int(31.54) =
        // 31.
        QFont font = UiFont(int(s * 0.56), true);
        if (sign == Sign::Info) font.setFamily(QStringLiteral("DejaVu Serif"));
        p.setFont(font);
        p.setPen(ink);
        // The text rectangle is moved down by 2 % of the box before the glyph is centred in it.
        p.drawText(box.translated(0, s * 0.02), Qt::AlignCenter, sign == Sign::Info ? "i" : "?");
        break;
    }
    }
}

// A round or triangular badge in `fill`, lit from above, with a thin lighter rim and the sign on it.
QImage Badge(int size, Sign sign, const QColor& fill, bool triangle, const QColor& ink = Look::Text) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The 6 % inset on every side leaves room for the rim's pen, which is centred on the outline
    // and would otherwise be cut at the image's edge.
    const QRectF box =
        QRectF(0, 0, size, size).adjusted(size * 0.06, size * 0.06, -size * 0.06, -size * 0.06);
    QPainterPath shape;
    if (triangle) {
        // The corners are pulled in by r at the top and r/2 at the base, so the rounded pen of
        // width 5 % of the size stays inside the image.
        const qreal r = size * 0.08;
        shape.moveTo(box.center().x(), box.top() + r);
        shape.lineTo(box.right() - r * 0.5, box.bottom() - r * 0.5);
        shape.lineTo(box.left() + r * 0.5, box.bottom() - r * 0.5);
        shape.closeSubpath();
    } else {
        shape.addEllipse(box);
    }
    QLinearGradient light(box.topLeft(), box.bottomLeft());
    light.setColorAt(0, fill.lighter(118));
    light.setColorAt(1, fill.darker(112));
    // The circle's rim is size/32 wide but at least 1: a 64 px badge gets 2, and a 14 px mark gets
    // 0.4375, raised to 1.
    p.setPen(triangle ? Round(fill.lighter(130), qMax<qreal>(1, size * 0.05))
                      : QPen(fill.lighter(135), qMax<qreal>(1, size / 32.0)));
    p.setBrush(light);
    p.drawPath(shape);
    // The triangle's sign box is moved down by 12 % at the top and 2 % at the bottom. Because
    // DrawSign scales only by width, the sign keeps its size and sits lower, in the wide part of
    // the triangle.
    const QRectF signBox = triangle ? box.adjusted(0, size * 0.12, 0, size * 0.02) : box;
    DrawSign(p, sign, signBox, ink);
    return image;
}

// The product mark on a dark card, as the About box shows it.
QImage AboutPicture(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the 1.5 wide outline inside the image.
    const QRectF card = QRectF(0, 0, size, size).adjusted(1, 1, -1, -1);
    QLinearGradient body(card.topLeft(), card.bottomLeft());
    body.setColorAt(0, Look::HeaderTop);
    body.setColorAt(1, Look::HeaderBottom);
    p.setPen(QPen(Look::Outline, 1.5));
    p.setBrush(body);
    // The corner radius is 16 % of the size, so 23.04 at 144.
    p.drawRoundedRect(card, size * 0.16, size * 0.16);
    // The mark is inset 14 % on each side, which is 20.16 px at 144.
    DrawMark(p, card.adjusted(size * 0.14, size * 0.14, -size * 0.14, -size * 0.14));
    return image;
}

} // namespace

void MakeSymbols(PictureSink& sink) {
    const QColor info = Look::Accent, question = Look::AccentDark.lighter(115);
    // The message icons are 64 px and the row marks 14 px. main calls this once per drawing ratio,
    // and PictureSink::Save adds the @Nx suffix from each image's own device pixel ratio.
    sink.Save("msgError", Badge(64, Sign::Cross, Look::Danger, false));
    // The warning and the stopped mark draw their sign in a dark ink on the Trim fill instead of
    // the default Look::Text.
    sink.Save("msgWarning", Badge(64, Sign::Exclamation, Look::Trim, true, QColor(0x2a, 0x1c, 0x05)));
    sink.Save("msgQuestion", Badge(64, Sign::Question, question, false));
    sink.Save("msgInformation", Badge(64, Sign::Info, info, false));
    sink.Save("markDone", Badge(14, Sign::Check, QColor(0x22, 0xa8, 0x55), false));
    sink.Save("markFailed", Badge(14, Sign::Cross, Look::Danger, false));
    sink.Save("markStopped", Badge(14, Sign::Square, Look::Trim, false, QColor(0x2a, 0x1c, 0x05)));
    sink.Save("imgAbout", AboutPicture(144));
}
