// The rounded corners of the main and progress windows are transparent where they are painted, so that no
// pink of the skins' transparent colour reaches a screen without window shapes (Wayland).
#include "RzFormShape.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "shell_app_folder.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

constexpr QRgb Pink = 0xffff00ff;

// What the window paints, on a transparent ground.
QImage Painted(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

int PinkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == Pink) ++count;
    return count;
}

void ExpectTransparentCornersAndNoPink(QWidget* window, QWidget* skin) {
    const std::string what = window->objectName().toStdString() + " " + skin->objectName().toStdString();
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground)) << what;
    const QImage skinOnly = Painted(skin);
    const int right = skinOnly.width() - 1, bottom = skinOnly.height() - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(1, 1), QPoint(right, 0), QPoint(right - 1, 1)})
        EXPECT_EQ(qAlpha(skinOnly.pixel(corner)), 0) << what << " " << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(skinOnly.pixel(skinOnly.width() / 2, bottom / 2)), 255) << what;
    EXPECT_EQ(PinkPixels(skinOnly), 0) << what;
    // With every control on it, the whole window shows no pink either.
    EXPECT_EQ(PinkPixels(Painted(window)), 0) << what;
}

} // namespace

TEST(WindowTransparency, MainAndProgressWindowsPaintTheirCornersTransparent) {
    ShellAppFolder folder;
    TFrmMainForm form;
    form.setObjectName(QStringLiteral("main"));
    ASSERT_FALSE(form.rzfrmshpfrmConverter->Picture().isNull());
    ExpectTransparentCornersAndNoPink(&form, form.rzfrmshpfrmConverter);
    const QImage bottom = Painted(form.rzfrmshpfrmConverter);
    EXPECT_EQ(qAlpha(bottom.pixel(0, 510)), 0);
    EXPECT_EQ(qAlpha(bottom.pixel(718, 510)), 0);

    TfrmConverting progress;
    progress.setObjectName(QStringLiteral("progress"));
    ASSERT_FALSE(progress.rzfrmshpConvertting->Picture().isNull());
    ExpectTransparentCornersAndNoPink(&progress, progress.rzfrmshpConvertting);
}

TEST(WindowTransparency, OnlyTheTransparentColourBecomesTransparent) {
    QImage skin(8, 4, QImage::Format_RGB32);
    skin.fill(QColor(0x22, 0x29, 0x34));
    skin.setPixel(0, 0, Pink);
    skin.setPixel(1, 0, 0xfffe00ff); // a near pink is a colour of the picture
    const QImage shown =
        SkinWithTransparency(QPixmap::fromImage(skin)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown.pixel(0, 0), 0u);
    EXPECT_EQ(shown.pixel(1, 0), 0xfffe00ffu);
    EXPECT_EQ(shown.pixel(5, 2), QColor(0x22, 0x29, 0x34).rgba());
    const QRegion outline = SkinOutline(QPixmap::fromImage(skin));
    EXPECT_FALSE(outline.contains(QPoint(0, 0)));
    EXPECT_TRUE(outline.contains(QPoint(1, 0)));
    EXPECT_TRUE(outline.contains(QPoint(7, 3)));
    // A picture drawn for a dense screen is shaped in the window's own measure.
    QImage dense = skin.scaled(16, 8);
    QPixmap densePicture = QPixmap::fromImage(dense);
    densePicture.setDevicePixelRatio(2);
    EXPECT_EQ(SkinOutline(densePicture).boundingRect(), QRect(0, 0, 8, 4));
    EXPECT_FALSE(SkinOutline(densePicture).contains(QPoint(0, 0)));
}
