// At 200 % every picture is the one drawn at twice the size, and the windows show it pixel for pixel.
#include "FlashForm.h"
#include "RzBmpButton.h"
#include "RzFormShape.h"
#include "SkinPictures.h"
#include "SourceTreeList.h"
#include "TempFolder.h"
#include "TrimBar.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "shell_app_folder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// The picture folder is given at build time through a macro.
const QString Pictures = QStringLiteral(VANTOREL_APP_DIR "/Pictures/");

QImage Premultiplied(const QImage& image) {
    // Both sides of each comparison are brought to one pixel format and ratio 1, so only the
    // pixels themselves are compared.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(1);
    return out;
}

QImage DenseFile(const QString& name) {
    // This reads the dense twin straight from its file, bypassing the loader under test.
    return Premultiplied(QImage(Pictures + name + QStringLiteral("@2x.png")));
}

// What the widget paints itself, at the screen's ratio, on a transparent ground.
QImage Shown(QWidget* widget) {
    const qreal ratio = widget->devicePixelRatioF();
    // The image is the widget's size times the ratio: a 100×30 widget at ratio 2 gives 200×60
    // pixels. Setting the ratio lets the widget paint in its own logical units.
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // With DrawChildren alone no background is filled, so pixels the widget leaves untouched stay
    // transparent.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return Premultiplied(image);
}

// Empty where the two are the same pixels; else how they differ.
std::string Difference(const QImage& shown, const QImage& drawn) {
    // Sizes are compared first, because the pixel loop below assumes both images match.
    if (shown.size() != drawn.size())
        return "shown " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + ", drawn " +
               std::to_string(drawn.width()) + "x" + std::to_string(drawn.height());
    int pixels = 0, largest = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = drawn.pixel(x, y);
            // The difference is the largest gap in any channel, alpha included. For example,
            // (10,20,30,255) against (12,20,30,255) gives 2.
            const int delta = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (delta > 0) ++pixels, largest = std::max(largest, delta);
        }
    // An empty string means identical, so EXPECT_EQ(…, "") prints the description when it fails.
    return pixels == 0 ? std::string()
                       : std::to_string(pixels) + " pixels differ, by up to " + std::to_string(largest);
}

} // namespace

TEST(DensePictures, EveryPictureLoadsAsItsTwinDrawnAtTwiceTheSize) {
    ShellAppFolder folder;
    // dense_main sets a scale factor of 2, so the application's ratio must be 2.
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    const QStringList files = QDir(Pictures).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // Only the plain files are walked; each one's twin is looked up by name.
        if (file.contains(QLatin1Char('@'))) continue;
        // chopped(4) removes ".png".
        const QString name = file.chopped(4);
        const QSize plain = QImage(Pictures + file).size();
        ASSERT_TRUE(QFile::exists(Pictures + name + QStringLiteral("@2x.png"))) << name.toStdString();
        const QPixmap dense = LoadSkinPicture(name);
        EXPECT_EQ(dense.devicePixelRatio(), 2.0) << name.toStdString();
        // The dense pixmap has twice the pixels but the same logical size as the plain file.
        EXPECT_EQ(dense.size(), plain * 2) << name.toStdString();
        EXPECT_EQ(dense.deviceIndependentSize().toSize(), plain) << name.toStdString();
        // An ordinary screen keeps the plain picture.
        EXPECT_EQ(LoadSkinPicture(name, 1.0).devicePixelRatio(), 1.0) << name.toStdString();
        EXPECT_EQ(LoadSkinPicture(name, 1.0).size(), plain) << name.toStdString();
    }
}

TEST(DensePictures, APictureWithoutADenseTwinIsThePlainOneAtItsOwnSize) {
    TempFolder app;
    QDir().mkpath(QString::fromStdString(app.File("Pictures")));
    QImage plain(10, 6, QImage::Format_RGB32);
    plain.fill(Qt::darkBlue);
    ASSERT_TRUE(plain.save(QString::fromStdString(app.File("Pictures/only.png"))));
    // "broken" has an unreadable dense twin and "only" has none. Both must fall back to the plain
    // picture at ratio 1.
    WriteBytes(app.File("Pictures/broken@2x.png"), "not a picture");
    ASSERT_TRUE(plain.save(QString::fromStdString(app.File("Pictures/broken.png"))));
    ShellAppFolder folder(app.Path());
    for (const char* name : {"only", "broken"}) {
        const QPixmap picture = LoadSkinPicture(QString::fromLatin1(name));
        EXPECT_EQ(picture.size(), QSize(10, 6)) << name;
        EXPECT_EQ(picture.devicePixelRatio(), 1.0) << name;
    }
    // A name with no file at all gives a null pixmap.
    EXPECT_TRUE(LoadSkinPicture(QStringLiteral("missing")).isNull());
}

TEST(DensePictures, TheMainWindowShowsEveryPicturePixelForPixel) {
    ShellAppFolder folder;
    TFrmMainForm form;
    form.show();
    // Processing events once lets the shown window take on the screen's ratio.
    QApplication::processEvents();
    ASSERT_EQ(form.devicePixelRatioF(), 2.0);

    for (const char* name : {"btnConvert", "btnRemoveFile", "btnHomePage", "btnWindowClose", "btnPlay"}) {
        auto* button = form.findChild<TRzBmpButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_FALSE(button->hasFocus()) << name;
        // Each button is compared with its "_up" picture. The focus check above rules out a
        // focused button.
        EXPECT_EQ(Difference(Shown(button), DenseFile(QString::fromLatin1(name) + QStringLiteral("_up"))), "")
            << name;
    }
    // The skin file is passed through SkinWithTransparency so it is compared in the form the skin
    // widget shows it.
    const QImage skin = Premultiplied(
        SkinWithTransparency(QPixmap::fromImage(DenseFile(QStringLiteral("rzfrmshpfrmConverter"))))
            .toImage());
    EXPECT_EQ(Difference(Shown(form.rzfrmshpfrmConverter), skin), "");
    EXPECT_EQ(
        Difference(Premultiplied(form.imgLOGO->pixmap().toImage()), DenseFile(QStringLiteral("imgLOGO"))),
        "");
    EXPECT_EQ(form.Panel1->HandlePicture(1).devicePixelRatio(), 2.0);
    EXPECT_EQ(Difference(Premultiplied(form.Panel1->HandlePicture(2)), DenseFile(QStringLiteral("imgR"))),
              "");
    const QIcon header = form.dxTreeSourceFileInfo->headerItem()->icon(2);
    // A 16×16 logical icon at ratio 2 must be exactly the dense header picture.
    EXPECT_EQ(Premultiplied(header.pixmap(QSize(16, 16), 2.0).toImage()),
              DenseFile(QStringLiteral("hdrFileSize")));

    // The window's outline stays in the window's own measure: the corners out, the body in.
    const QRegion outline = form.mask();
    // These points are in logical units. (359,255) is the middle of the 718×510 span between the
    // corner points.
    for (QPoint corner : {QPoint(0, 0), QPoint(718, 0), QPoint(0, 510), QPoint(718, 510)})
        EXPECT_FALSE(outline.contains(corner)) << corner.x() << "," << corner.y();
    for (QPoint inside : {QPoint(359, 255), QPoint(12, 0), QPoint(0, 255), QPoint(718, 255)})
        EXPECT_TRUE(outline.contains(inside)) << inside.x() << "," << inside.y();
}

TEST(DensePictures, TheProgressWindowShowsItsSkinAndStopButtonPixelForPixel) {
    ShellAppFolder folder;
    TfrmConverting window;
    const QImage skin = Premultiplied(
        SkinWithTransparency(QPixmap::fromImage(DenseFile(QStringLiteral("rzfrmshpConvertting")))).toImage());
    // The skin widget ends above the status bar: the picture's lowest rows lie under it.
    const QImage shown = Shown(window.rzfrmshpConvertting);
    // The skin widget is shorter than its picture, so the picture is cut from the top left to the
    // widget's shown size.
    EXPECT_EQ(Difference(shown, skin.copy(QRect(QPoint(0, 0), shown.size()))), "");
    EXPECT_EQ(Difference(Shown(window.btnStop), DenseFile(QStringLiteral("btnStop_up"))), "");
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    // The top-left corner lies outside the progress window's mask and (217,100) inside it.
    EXPECT_TRUE(window.mask().contains(QPoint(217, 100)));
}

// Between the two densities (150 %) the dense skin is drawn smaller: its edges fade to transparent, never
// to the pink of the skins' transparent colour.
TEST(DensePictures, ASkinDrawnAtAnInBetweenScaleLeavesNoTransparentColourAtItsEdges) {
    ShellAppFolder folder;
    TFrmMainForm form;
    TfrmConverting progress;
    for (QWidget* skin : {static_cast<QWidget*>(form.rzfrmshpfrmConverter),
                          static_cast<QWidget*>(progress.rzfrmshpConvertting)}) {
        // At ratio 1.5 the dense picture has to be scaled down from 2×, which is what brings its
        // edges into question.
        QImage image(skin->size() * 1.5, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1.5);
        image.fill(Qt::transparent);
        skin->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
        int pink = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb c = plain.pixel(x, y);
                // A visible pixel counts as pink when both red and blue exceed green by more than
                // 60. For example, (255,0,255) counts and (200,150,200) does not.
                if (qAlpha(c) > 0 && qRed(c) > qGreen(c) + 60 && qBlue(c) > qGreen(c) + 60) ++pink;
            }
        EXPECT_EQ(pink, 0) << skin->objectName().toStdString();
        // Both top corners must be fully transparent and the centre fully opaque.
        EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(plain.pixel(plain.width() - 1, 0)), 0);
        EXPECT_EQ(qAlpha(plain.pixel(plain.width() / 2, plain.height() / 2)), 255);
    }
}

TEST(DensePictures, TheSplashIsTheOneDrawnAtTwiceTheSize) {
    ShellAppFolder folder;
    QPixmap shown;
    QSize windowSize;
    QTimer look;
    look.setInterval(20);
    // The splash is modal, so a timer firing every 20 ms inspects it before ShowSplash returns.
    // Only the first look is kept, because shown stops being null.
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* splash = QApplication::activeModalWidget();
        if (!splash || splash->objectName() != QLatin1String("FrmFlashForm") || !shown.isNull()) return;
        shown = splash->findChild<QLabel*>(QStringLiteral("ImgFlash"))->pixmap();
        windowSize = splash->size();
    });
    look.start();
    ShowSplash(nullptr);
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    // The picture's logical size must equal the splash window's size, and its pixel size must be
    // twice that.
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), windowSize);
    EXPECT_EQ(shown.size(), windowSize * 2);
}
