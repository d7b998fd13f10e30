// Vantorel's pictures (skins, buttons, logo, handles, header pictures) and its one look.
// The pictures lie in Pictures/ of the application folder, made by the build; a missing picture gives a
// null pixmap, and the controls then draw themselves plainly, so the program still works.
#pragma once

#include <QPixmap>
#include <QString>

class QApplication;
class TRzBmpButton;

// <application folder>/Pictures/<name>.png, or <name>@2x.png, drawn twice as large, for ratio 2.
QString SkinPicturePath(const QString& name, int ratio = 1);
// The device pixel ratio of the densest screen: a window may move to it.
qreal SkinPictureRatio();
// The picture for screens of `screenRatio`: above 1, the one drawn at twice the size (with its device pixel
// ratio set, so that it keeps its size on the screen) where there is one.
QPixmap LoadSkinPicture(const QString& name, qreal screenRatio = SkinPictureRatio());

// Gives a picture button its <name>_up, _hot, _down, _focus and (where there is one) _disabled pictures.
void LoadButtonPictures(TRzBmpButton* button, const QString& name);

// The application's style, palette and font: the dark blue-grey of the skins, for every window and box.
void ApplyVantorelLook(QApplication& app);
