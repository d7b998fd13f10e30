// Button pictures: one per state, the label drawn into the picture.
#include "Drawing.h"
#include "Pictures.h"

#include <QLinearGradient>

namespace {

// Style picks one of the four drawing branches in Draw. Action and Primary share one branch, and
// so do Caption and CaptionClose.
enum class Style { Action, Primary, Header, Caption, CaptionClose, Tool };
enum class State { Up, Hot, Down, Disabled };

// One row of the button table. The picture is drawn at `width` by `height`, and `glyph` is a name
// from DrawGlyph's table.
struct ButtonSpec {
    const char* name;
    int width, height;
    Style style;
    const char* glyph;
    const char* label; // empty: the glyph alone is the label
    // When true, a fifth `_disabled` picture is saved as well. Only btnOptions sets it.
    bool hasDisabled;
};

// Every picture button of the main and progress windows, at its control's size.
const ButtonSpec Buttons[] = {
    {"btnWindowMinimize", 31, 27, Style::Caption, "minimize", "", false},
    {"btnWindowClose", 31, 27, Style::CaptionClose, "close", "", false},
    {"btnHomePage", 48, 41, Style::Header, "home", "Home", false},
    {"btnEMail", 48, 41, Style::Header, "mail", "E-mail", false},
    {"btnHelp", 48, 41, Style::Header, "help", "Help", false},
    {"btnAbout", 48, 41, Style::Header, "about", "About", false},
    {"btnPlay", 26, 22, Style::Tool, "play", "", false},
    {"btnPause", 26, 22, Style::Tool, "pause", "", false},
    {"RzBmpButton1", 26, 22, Style::Tool, "stop", "", false},
    {"btnSelectOutputFolder", 29, 26, Style::Tool, "folder", "", false},
    {"btnOptions", 87, 29, Style::Action, "gear", "Options", true},
    {"btnOpenFile", 108, 38, Style::Action, "add", "Add Files", false},
    {"btnRemoveFile", 108, 38, Style::Action, "remove", "Remove", false},
    {"btnClearFile", 108, 38, Style::Action, "clear", "Clear", false},
    {"btnConvert", 108, 60, Style::Primary, "convert", "Convert", false},
    {"btnStop", 108, 38, Style::Action, "stop", "Stop", false},
};

// A top-to-bottom gradient across `r`, from `top` at its upper edge to `bottom` at its lower edge.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Glyph and label side by side, centred in `r`, clear of its edges by at least `margin`: a label that
// would crowd the edge is set a size smaller.
void GlyphAndLabel(QPainter& p, const ButtonSpec& b, const QRectF& r, const QColor& color, int glyphSize,
                   int textSize, qreal margin) {
    // The label shrinks one pixel size at a time until glyph, gap and label fit inside the
    // margins. It stops at 9 pixels even if the label still does not fit. For btnOpenFile the face
    // is 106 wide, the glyph 14 and the margin 6, so the label has 106 - 12 - 14 - 7 = 73 pixels.
    const qreal gap = 7;
    QFont font = UiFont(textSize, true);
    qreal textWidth = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(b.label));
    while (glyphSize + gap + textWidth > r.width() - 2 * margin && textSize > 9) {
        font = UiFont(--textSize, true);
        textWidth = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(b.label));
    }
    const qreal total = glyphSize + gap + textWidth;
    // The glyph-and-label block is centred as one unit, and the label starts right after the glyph
    // and the 7-pixel gap.
    const qreal left = r.center().x() - total / 2;
    DrawGlyph(p, b.glyph, QRectF(left, r.center().y() - glyphSize / 2.0, glyphSize, glyphSize), color);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(left + glyphSize + gap, r.top(), textWidth + 2, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(b.label));
}

// Declared here because DrawFocused, defined first, calls Draw.
QImage Draw(const ButtonSpec& b, State state);

// The keyboard focus: the hot picture with a ring in the light accent, inside the button's face.
QImage DrawFocused(const ButtonSpec& b) {
    QImage image = Draw(b, State::Hot);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Look::AccentLight, 2));
    p.setBrush(Qt::NoBrush);
    const bool action = b.style == Style::Action || b.style == Style::Primary;
    // The ring sits one pixel inside the face that Draw paints, which is inset (1, 3) for action
    // styles. The other styles get a 2-pixel inset on all sides. The 2-pixel pen is centred on
    // that rectangle.
    const QRectF face = QRectF(0, 0, b.width, b.height).adjusted(2, action ? 4 : 2, -2, action ? -4 : -2);
    p.drawRoundedRect(face, 4, 4);
    return image;
}

QImage Draw(const ButtonSpec& b, State state) {
    QImage image = Blank(b.width, b.height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF full(0, 0, b.width, b.height);
    // A pressed button moves its glyph and label one pixel right and down. The face itself stays
    // in place.
    const qreal shift = state == State::Down ? 1 : 0;

    switch (b.style) {
    case Style::Action:
    case Style::Primary: {
        // Neighbouring buttons overlap by a few pixels: keep the face clear of the edges.
        const QRectF face = full.adjusted(1, 3, -1, -3);
        QColor top, bottom, border, ink = Look::Text;
        if (b.style == Style::Primary) {
            top = state == State::Hot ? QColor(0x6a, 0xa6, 0xff) : QColor(0x4a, 0x8f, 0xf7);
            bottom = state == State::Hot ? QColor(0x33, 0x74, 0xf0) : QColor(0x25, 0x63, 0xeb);
            // A pressed state overrides the colours chosen just above. The comma operator sets
            // both ends of the gradient in one statement.
            if (state == State::Down) top = QColor(0x1d, 0x4e, 0xd8), bottom = QColor(0x25, 0x63, 0xeb);
            border = QColor(0x1a, 0x3f, 0xa8);
        } else if (state == State::Disabled) {
            top = bottom = QColor(0x2b, 0x32, 0x3c);
            border = QColor(0x38, 0x41, 0x4d);
            ink = QColor(0x6b, 0x76, 0x86);
        } else {
            top = state == State::Hot ? QColor(0x4a, 0x5c, 0x74) : QColor(0x3d, 0x4b, 0x5e);
            bottom = state == State::Hot ? QColor(0x37, 0x45, 0x58) : QColor(0x2e, 0x39, 0x48);
            if (state == State::Down) top = QColor(0x25, 0x2f, 0x3c), bottom = QColor(0x2e, 0x39, 0x48);
            // Only the hot state takes the accent border. Up and Down keep the grey one.
            border = state == State::Hot ? Look::Accent : QColor(0x55, 0x66, 0x7e);
        }
        p.setPen(QPen(border, 1));
        p.setBrush(Vertical(face, top, bottom));
        // The half-pixel inset puts the 1-pixel border on whole pixels.
        p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (state != State::Down && state != State::Disabled) {
            // A faint highlight along the top edge.
            p.setPen(QPen(QColor(255, 255, 255, 40), 1));
            p.drawLine(QPointF(face.left() + 5, face.top() + 1.5),
                       QPointF(face.right() - 5, face.top() + 1.5));
        }
        // Only btnConvert, at 60 high, counts as big. It gets a 20-pixel glyph, 16-pixel text and
        // a 12-pixel margin. Every other action button gets 14, 12 and 6.
        const bool big = b.height >= 50;
        GlyphAndLabel(p, b, face.translated(shift, shift), ink, big ? 20 : 14, big ? 16 : 12, big ? 12 : 6);
        break;
    }
    case Style::Header: {
        const QRectF face = full.adjusted(1, 1, -1, -1);
        // The Up header button draws no panel, only glyph and label on the transparent background.
        if (state == State::Hot)
            RoundedPanel(p, face, 6, QColor(255, 255, 255, 26), QColor(255, 255, 255, 50));
        if (state == State::Down) RoundedPanel(p, face, 6, QColor(0, 0, 0, 60), QColor(255, 255, 255, 30));
        // The ink is dimmer only in the Up state, and every other state uses the main text colour.
        const QColor ink = state == State::Up ? QColor(0xcf, 0xdb, 0xeb) : Look::Text;
        // Header positions are fixed for the 48 by 41 size. The 20-pixel glyph at x 14 leaves 14
        // on each side, and the label row runs from y 25 to 39.
        DrawGlyph(p, b.glyph, QRectF(14 + shift, 5 + shift, 20, 20), ink);
        p.setFont(UiFont(10));
        p.setPen(ink);
        p.drawText(QRectF(shift, 25 + shift, b.width, 14), Qt::AlignCenter, QString::fromUtf8(b.label));
        break;
    }
    case Style::Caption:
    case Style::CaptionClose: {
        const QRectF face = full.adjusted(2, 2, -2, -2);
        // Caption buttons show a panel only when not Up. The close button fills with the danger
        // colour, and darker(130) divides the brightness by 1.3 when pressed.
        if (state != State::Up) {
            QColor fill = b.style == Style::CaptionClose ? Look::Danger : QColor(255, 255, 255, 36);
            if (state == State::Down) fill = fill.darker(130);
            RoundedPanel(p, face, 5, fill, Qt::transparent);
        }
        // A 15-pixel glyph at (8, 6) in a 31 by 27 button leaves equal space on both sides of each
        // axis.
        DrawGlyph(p, b.glyph, QRectF(8 + shift, 6 + shift, 15, 15), Look::Text);
        break;
    }
    case Style::Tool: {
        const QRectF face = full.adjusted(1, 1, -1, -1);
        QColor fill = state == State::Hot ? QColor(0x3d, 0x4b, 0x5e) : QColor(0x2a, 0x34, 0x42);
        if (state == State::Down) fill = QColor(0x1a, 0x22, 0x2c);
        RoundedPanel(p, face, 4, fill, state == State::Hot ? Look::Accent : QColor(0x4a, 0x59, 0x6e));
        // The glyph is the smaller side less 9. For a 26 by 22 tool button that is 13, placed at
        // (6.5, 4.5).
        const qreal g = qMin(b.width, b.height) - 9;
        DrawGlyph(p, b.glyph, QRectF((b.width - g) / 2 + shift, (b.height - g) / 2 + shift, g, g),
                  state == State::Up ? QColor(0xcf, 0xdb, 0xeb) : Look::Text);
        break;
    }
    }
    return image;
}

} // namespace

// Every table row yields `_up`, `_hot`, `_down` and `_focus` pictures, each drawn anew at the
// current drawing ratio. `_disabled` is added only where the row asks for it.
void MakeButtons(PictureSink& sink) {
    for (const ButtonSpec& b : Buttons) {
        const QString base = QString::fromUtf8(b.name);
        sink.Save(base + "_up", Draw(b, State::Up));
        sink.Save(base + "_hot", Draw(b, State::Hot));
        sink.Save(base + "_down", Draw(b, State::Down));
        sink.Save(base + "_focus", DrawFocused(b));
        if (b.hasDisabled) sink.Save(base + "_disabled", Draw(b, State::Disabled));
    }
}
