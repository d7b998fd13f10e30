// Form.dll: Vantorel's About box, built from the product information it is given.
#include "CompanionApi.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// A null field gives an empty string, so a record with missing texts still builds every line.
QString Text(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

QLabel* Line(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // Text in each line can be selected, and links can be followed by mouse or keyboard.
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

QString Link(const QString& target, const QString& shown) {
    // Both the target and the shown text are escaped, so an '&', '<' or quote in a field cannot
    // break the anchor.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), shown.toHtmlEscaped());
}

} // namespace

// Returns at once without an application pointer or a running Qt application; otherwise the
// pointer is not read. The dialog lives on the stack and exec blocks until it closes. Every widget
// and layout is parented to it, so all of them go when the function returns.
extern "C" void ShowAboutForm(void* application, TSoftInfoRecord info) {
    if (application == nullptr || QApplication::instance() == nullptr) return;
    const QString product = Text(info.ProductName);
    // trimmed drops the joining space when the suffix is empty, so "Vantorel " becomes "Vantorel".
    const QString title = (product + QLatin1Char(' ') + Text(info.TitleSuffix)).trimmed();

    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("frmAbout"));
    box.setWindowTitle(QStringLiteral("About ") + product);
    box.setModal(true);

    auto* picture = new QLabel(&box);
    // The picture drawn for the About box, else the program's icon.
    QPixmap icon(Text(info.AppDir) + QStringLiteral("Pictures/imgAbout.png"));
    if (icon.isNull()) icon = QPixmap(Text(info.AppDir) + QStringLiteral("Pictures/vantorel.png"));
    if (!icon.isNull()) {
        // As many pixels as the screen shows in its place, so that a scaled screen shows it as sharp.
        const qreal ratio = box.devicePixelRatioF();
        // At a ratio of 2 the picture is scaled to fit 144x144, then marked with ratio 2 so that
        // it takes 72x72 on screen.
        QPixmap shown = icon.scaled(QSize(72, 72) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
        picture->setPixmap(shown);
    }
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The fixed 88 pixels leave a margin beside the 72-pixel picture, and the text column takes
    // the rest.
    picture->setFixedWidth(88);

    auto* texts = new QVBoxLayout;
    QLabel* name = Line(title, &box, "lblProduct");
    QFont big = name->font();
    big.setPixelSize(18);
    big.setBold(true);
    name->setFont(big);
    texts->addWidget(name);
    texts->addWidget(Line(Text(info.ExtraInfo1), &box, "lblExtraInfo1"));
    texts->addSpacing(6);
    texts->addWidget(Line(Text(info.ExtraInfo2), &box, "lblExtraInfo2"));
    texts->addSpacing(6);
    QLabel* home = Line(Link(Text(info.HomePage), Text(info.HomePage)), &box, "lblHomePage");
    QLabel* mail =
        Line(Link(QStringLiteral("mailto:") + Text(info.Email), Text(info.Email)), &box, "lblEmail");
    // Without this a click only emits linkActivated; with it Qt hands the web address or mailto
    // link to the desktop.
    for (QLabel* label : {home, mail})
        label->setOpenExternalLinks(true);
    texts->addWidget(home);
    texts->addWidget(mail);
    texts->addSpacing(6);
    texts->addWidget(Line(QStringLiteral("\u00a9 ") + Text(info.Company), &box, "lblCompany"));
    texts->addWidget(Line(QStringLiteral("Free software under the GNU General Public License, version 3 or "
                                         "later. It comes with no warranty."),
                          &box, "lblLicence"));
    texts->addStretch(1);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->addLayout(row, 1);
    layout->addSpacing(10);
    layout->addWidget(buttons);
    box.setFixedWidth(430);
    // The wrapped lines take the height they need at this width, so nothing is left empty above OK.
    if (const int height = box.heightForWidth(box.width()); height > 0) box.setFixedHeight(height);
    box.exec();
}
