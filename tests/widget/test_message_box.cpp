// ShowMessageBox: the icon of each kind, the application title, one OK button; other kinds show nothing.
#include "SkinPictures.h"
#include "Unit_CommonLib.h"
#include "modal_answerer.h"
#include "shell_app_folder.h"

#include <QStyle>
#include <gtest/gtest.h>

TEST(MessageBox, ShowsEachKindWithItsIconTheTitleAndOneOkButton) {
    TCommonLib lib;
    // Indexed by kind, so kinds 0, 1, 2 and 3 must show the Critical, Warning, Question and
    // Information icons in that order; kind 2, for example, is expected to carry the Question
    // icon.
    const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Question,
                                       QMessageBox::Information};
    for (int kind = 0; kind < 4; ++kind) {
        ModalAnswerer<> answer({QMessageBox::Ok});
        EXPECT_TRUE(lib.ShowMessageBox("Please add media files you want to convert into the list.", kind));
        // Stops this kind before Seen[0] is read when no box appeared, and the streamed kind names
        // which one failed.
        ASSERT_EQ(answer.Seen.size(), 1u) << kind;
        EXPECT_EQ(answer.Seen[0].Icon, icons[kind]);
        EXPECT_EQ(answer.Seen[0].Title, "Vantorel");
        EXPECT_EQ(answer.Seen[0].Text, "Please add media files you want to convert into the list.");
        EXPECT_EQ(answer.Seen[0].Buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    // Kinds below 0 or above 3 must make ShowMessageBox return false and open no box, so Seen
    // stays empty for each of them.
    for (const int kind : {-1, 4, 16, 48}) {
        ModalAnswerer<> answer({QMessageBox::Ok});
        EXPECT_FALSE(lib.ShowMessageBox("nothing", kind));
        EXPECT_TRUE(answer.Seen.empty());
    }
}

TEST(MessageBox, EachKindCarriesTheIconDrawnForTheSkin) {
    ShellAppFolder folder;
    // The application-wide style, palette and font are saved before ApplyVantorelLook changes them
    // and are put back at the end, so later tests in the same process start from the look they
    // had.
    QStyle* before = QApplication::style();
    const QString styleName = before->name();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    ApplyVantorelLook(*qApp);
    const std::pair<QMessageBox::Icon, const char*> kinds[] = {{QMessageBox::Critical, "msgError"},
                                                               {QMessageBox::Warning, "msgWarning"},
                                                               {QMessageBox::Question, "msgQuestion"},
                                                               {QMessageBox::Information, "msgInformation"}};
    for (const auto& [icon, name] : kinds) {
        // A missing skin picture fails here by name instead of being compared as an empty image.
        const QPixmap drawn = LoadSkinPicture(QString::fromLatin1(name));
        ASSERT_FALSE(drawn.isNull()) << name;
        QMessageBox box(icon, QStringLiteral("Vantorel"), QStringLiteral("text"), QMessageBox::Ok);
        const QImage shown = box.iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // The skin picture is scaled to the box's icon size in device-independent pixels with its
        // aspect ratio kept, and both images are converted to ARGB32, so the comparison is pixel
        // by pixel rather than by storage format.
        const QImage expected = drawn
                                    .scaled(box.iconPixmap().deviceIndependentSize().toSize(),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, expected) << name;
    }
    QApplication::setStyle(styleName);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
}
