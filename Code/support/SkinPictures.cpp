/*
 * Finds and loads skin pictures from the application folder, preferring the double-density file on
 * scaled screens, and gives picture buttons their five state pictures. It also installs the
 * application's look: a proxy over Fusion that swaps the message-box icons for skin pictures and
 * drops icons from dialog buttons, plus a fixed dark palette and font. LoadSkinPicture is the
 * route by which both the style and the buttons reach the files, so a missing file gives a null
 * pixmap and the platform's own drawing.
 */
#include "SkinPictures.h"

#include "RzBmpButton.h"
#include "Unit_AppFunc.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// The platform's stock message icons clash with the skin: the boxes take the ones drawn for it.
class TVantorelStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    // Only the four message-box icons are replaced; every other standard pixmap comes from the
    // base style.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Example: SP_MessageBoxWarning looks for the "msgWarning" picture; when that file is
        // missing or fails to load, the base style's icon is returned instead.
        const char* name = icon == SP_MessageBoxCritical      ? "msgError"
                           : icon == SP_MessageBoxWarning     ? "msgWarning"
                           : icon == SP_MessageBoxQuestion    ? "msgQuestion"
                           : icon == SP_MessageBoxInformation ? "msgInformation"
                                                              : nullptr;
        if (name) {
            const QPixmap picture = LoadSkinPicture(QString::fromLatin1(name));
            if (!picture.isNull()) return QIcon(picture);
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Nor do the theme's stock pictures belong on the boxes' buttons.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

QString SkinPicturePath(const QString& name, int ratio) {
    const QString suffix = ratio > 1 ? QStringLiteral("@%1x.png").arg(ratio) : QStringLiteral(".png");
    return QString::fromStdString(TAppFunc().GetAppDir()) + QStringLiteral("Pictures/") + name + suffix;
}

qreal SkinPictureRatio() {
    // Before a GUI application exists there is no screen to ask, so 1 is assumed and the plain
    // pictures are used.
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap LoadSkinPicture(const QString& name, qreal screenRatio) {
    QPixmap picture;
    // Any scaled screen takes the dense picture: drawn smaller it stays sharp, where the plain one drawn
    // larger would go soft.
    if (screenRatio > 1) {
        const QString dense = SkinPicturePath(name, 2);
        if (QFile::exists(dense) && picture.load(dense)) {
            // Ratio 2 halves the pixmap's device-independent size, which is what button size
            // hints, skin sizes and outlines are taken from. So a 1.25 screen also gets the dense
            // picture at the plain picture's size.
            picture.setDevicePixelRatio(2);
            return picture;
        }
    }
    const QString path = SkinPicturePath(name);
    // A missing or unreadable plain file leaves the pixmap null.
    if (QFile::exists(path)) picture.load(path);
    return picture;
}

void LoadButtonPictures(TRzBmpButton* button, const QString& name) {
    // Argument order follows SetPictures: up, hot, down, disabled, focused. Any missing file
    // arrives as a null pixmap, which the button treats as "no picture for that state".
    button->SetPictures(
        LoadSkinPicture(name + QStringLiteral("_up")), LoadSkinPicture(name + QStringLiteral("_hot")),
        LoadSkinPicture(name + QStringLiteral("_down")), LoadSkinPicture(name + QStringLiteral("_disabled")),
        LoadSkinPicture(name + QStringLiteral("_focus")));
}

void ApplyVantorelLook(QApplication& app) {
    // If Fusion cannot be created, the platform's default style stays, and the palette and font
    // below are still applied. The application takes ownership of the proxy, and the proxy takes
    // ownership of Fusion.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new TVantorelStyle(fusion));
    // Built on a default palette, so any role not set below keeps the default colour.
    QPalette p;
    const QColor window(0x26, 0x2e, 0x3a), base(0x18, 0x1e, 0x27), text(0xe8, 0xee, 0xf6);
    const QColor button(0x33, 0x3f, 0x50), accent(0x3b, 0x82, 0xf6), muted(0x7d, 0x8a, 0x9c);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x1f, 0x26, 0x31));
    p.setColor(QPalette::ToolTipBase, QColor(0x10, 0x18, 0x28));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x58, 0x6c));
    p.setColor(QPalette::Midlight, QColor(0x3d, 0x4a, 0x5c));
    p.setColor(QPalette::Mid, QColor(0x2c, 0x35, 0x42));
    p.setColor(QPalette::Dark, QColor(0x14, 0x19, 0x20));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0d, 0x12));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x7c, 0xb0, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xa7, 0x8b, 0xfa));
    // Disabled text in every kind of control is drawn in the muted colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    // A disabled field's base takes the window colour, so it no longer stands out as editable.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    app.setPalette(p);
    // The size is given in pixels, not points, so it does not follow the platform's point-to-pixel
    // setting.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    app.setFont(font);
}
