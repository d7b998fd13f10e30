// Draws every picture of Vantorel from the sources beside it: run by the build, never shipped.
// Usage: vantorel_picgen <icon.svg> <picture folder> <work folder>
#include "Drawing.h"
#include "Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSvgRenderer>

#include <cstdio>

PictureSink::PictureSink(QString pictureFolder, QString workFolder)
    : PictureFolder(std::move(pictureFolder)), WorkFolder(std::move(workFolder)) {}

namespace {
// Qt takes name@2x.png, beside name.png, as the picture for a screen twice as dense.
QString RatioSuffix(const QImage& image) {
    // A ratio of 1 gives no suffix and 2 gives "@2x". Since arg formats the qreal as it is, 1.5
    // would give "@1.5x".
    return image.devicePixelRatio() == 1 ? QString() : QString("@%1x").arg(image.devicePixelRatio());
}
} // namespace

void PictureSink::Save(const QString& name, const QImage& image) {
    const QString path = PictureFolder + "/" + name + RatioSuffix(image) + ".png";
    // A failed write does not stop the run. Failed is set so that main returns 1 after every other
    // picture has still been tried.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        Failed = true;
    }
}

void PictureSink::SaveWork(const QString& relativePath, const QImage& image, const char* format,
                           int quality) {
    const QFileInfo file(relativePath);
    const QString path = WorkFolder + "/" + file.path() + "/" + file.completeBaseName() + RatioSuffix(image) +
                         "." + file.suffix();
    // The work paths are nested, so the folders below the work folder are created before the save.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        Failed = true;
    }
}

void MakeIcons(PictureSink& sink, const QString& iconSvg) {
    QSvgRenderer svg(iconSvg);
    // Each size is rendered from the SVG at exactly that size rather than scaled down from a
    // larger picture.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage icon = Blank(size, size);
        QPainter p(&icon);
        svg.render(&p, QRectF(0, 0, size, size));
        // The painter is ended before the image is saved, so the drawing is complete.
        p.end();
        sink.SaveWork(QString("icons/hicolor/%1x%1/apps/vantorel.png").arg(size), icon, "PNG");
        // The 256 px rendering also goes to the picture folder as the plain window icon.
        if (size == 256) sink.Save("vantorel", icon);
    }
    // The window's icon for dense screens.
    QImage icon(512, 512, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // With ratio 2, the 256×256 logical rectangle below covers all 512 pixels, and Save names the
    // file with @2x beside the plain one.
    icon.setDevicePixelRatio(2);
    QPainter p(&icon);
    svg.render(&p, QRectF(0, 0, 256, 256));
    p.end();
    sink.Save("vantorel", icon);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <icon.svg> <picture folder> <work folder>\n", argv[0]);
        return 2;
    }
    // The offscreen platform is chosen before QGuiApplication is built, so the tool runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString iconSvg = QString::fromLocal8Bit(argv[1]);
    // The SVG is checked before any folder is made or any picture is drawn.
    if (!QSvgRenderer(iconSvg).isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    SetMarkSource(iconSvg);
    PictureSink sink(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QDir().mkpath(QString::fromLocal8Bit(argv[2]));
    // Each set of pictures is drawn once per ratio. The ratio is reset to 1 afterwards, because
    // MakeIcons sets its own dense image's ratio.
    for (int ratio : {1, 2}) {
        SetDrawingRatio(ratio);
        MakeButtons(sink);
        MakeSkins(sink);
        MakeSymbols(sink);
    }
    SetDrawingRatio(1);
    MakeIcons(sink, iconSvg);
    // The exit code is 1 if any Save or SaveWork failed.
    return sink.Failed ? 1 : 0;
}
