// TPreviewView: the video area. The player's picture is drawn through libmpv's render API with OpenGL, the
// same way on X11 and on Wayland (where a player cannot be given a window to draw into). Where OpenGL cannot
// be had, the area says so in a line and the player goes on without a picture.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class TPreviewSurface;
struct mpv_handle;

class TPreviewView : public QWidget {
    Q_OBJECT
  public:
    explicit TPreviewView(QWidget* parent = nullptr);
    ~TPreviewView() override;

    // A picture can be drawn here now: the display has OpenGL and the area's context is ready.
    bool CanDrawPicture() const;
    // Draws the player's picture here from now on; false (and the line says why) when it cannot.
    bool Attach(mpv_handle* mpv);
    // Lets go of the player; it must be called before the player ends.
    void Detach();

    // Whether this display can give the preview an OpenGL context at all; asked once per run.
    static bool DisplayHasOpenGL();
    // False for test runs and headless tools: no window system to draw on, and no one to hear the sound.
    static bool RealWindowSystem();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // The pointer hides after a while without moving over the picture, and shows again when it moves.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowNotice(const QString& text);
    void WatchPointer(QWidget* widget);

    QTimer* PointerTimer = nullptr;

    TPreviewSurface* Surface = nullptr;
    QLabel* NoticeLine = nullptr;
};
