/*
 * Shows the player's picture through an OpenGL child surface that fills a black area. The surface
 * exists only on a real window system whose display offers OpenGL. Attach binds libmpv's render
 * context to the surface, and libmpv's update callback then queues a repaint on the GUI thread for
 * each new frame. Detach, the destructor and the loss of the GL context all free that render
 * context, and paintGL then clears to black. Without OpenGL, or when binding fails, a notice label
 * made on first use says why. A single-shot timer blanks the pointer three seconds after it last
 * moved over the area or the surface.
 */
#include "PreviewView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

#include <mpv/render_gl.h>

namespace {

// Fits libmpv's get_proc_address callback; the context argument is ignored, and names resolve
// through whichever context is current, which Bind makes current before creating the render
// context. Gives nullptr when none is current.
void* GetProcAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

// The OpenGL surface the player draws into; it fills the video area.
class TPreviewSurface : public QOpenGLWidget {
  public:
    explicit TPreviewSurface(QWidget* parent) : QOpenGLWidget(parent) {}
    ~TPreviewSurface() override { Free(); }

    bool Ready() const { return isValid(); }
    bool Bound() const { return Context != nullptr; }

    bool Bind(mpv_handle* mpv) {
        // Rebinding first frees any earlier render context. isValid is false until the widget's
        // own GL context exists, so binding before then fails.
        Free();
        if (!isValid()) return false;
        // mpv_render_context_create loads GL functions from the current context, so this widget's
        // context must be current while it runs.
        makeCurrent();
        mpv_opengl_init_params gl{};
        gl.get_proc_address = &GetProcAddress;
        gl.get_proc_address_ctx = nullptr;
        // libmpv reads the parameter list up to the MPV_RENDER_PARAM_INVALID entry that ends it.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = nullptr;
        const bool ok = mpv_render_context_create(&context, mpv, params) >= 0;
        doneCurrent();
        if (!ok) return false;
        Context = context;
        // Set only after Context is stored, so FrameReady never finds the surface without a
        // context.
        mpv_render_context_set_update_callback(Context, &TPreviewSurface::FrameReady, this);
        return true;
    }

    void Free() {
        if (!Context) return;
        // The render context holds OpenGL objects of this widget's context: free them while it is current.
        mpv_render_context_set_update_callback(Context, nullptr, nullptr);
        makeCurrent();
        mpv_render_context_free(Context);
        doneCurrent();
        Context = nullptr;
        // Schedules a repaint, which with no context clears the surface to black.
        update();
    }

  protected:
    void initializeGL() override {
        // The context goes with the window (a window moved to another screen, the window closing).
        connect(
            context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { Free(); }, Qt::DirectConnection);
    }

    void paintGL() override {
        if (!Context) {
            QOpenGLFunctions* gl = context()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // Sizes in device pixels, rounded: 640 by 360 at a ratio of 2 renders 1280 by 720.
        const QSize pixels = size() * devicePixelRatio();
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), pixels.width(), pixels.height(), 0};
        // Flipped because the widget's framebuffer has its origin at the bottom.
        int flip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(Context, params);
    }

  private:
    // Called on one of the player's threads when a new frame is due.
    static void FrameReady(void* self) {
        auto* surface = static_cast<TPreviewSurface*>(self);
        // Queued so that update runs on the GUI thread; the surface as context object means the
        // call is dropped if the surface is gone first.
        QMetaObject::invokeMethod(
            surface, [surface] { surface->update(); }, Qt::QueuedConnection);
    }

    mpv_render_context* Context = nullptr;
};

TPreviewView::TPreviewView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    // White text on black, for the notice line.
    setPalette(black);
    PointerTimer = new QTimer(this);
    PointerTimer->setSingleShot(true);
    PointerTimer->setInterval(3000);
    // Single shot: each move restarts the three seconds, and only a pause that long hides the
    // pointer.
    connect(PointerTimer, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
    WatchPointer(this);
    // On offscreen or minimal platforms there is neither a surface nor a notice; the player runs
    // without a picture.
    if (!RealWindowSystem()) return;
    if (DisplayHasOpenGL()) {
        Surface = new TPreviewSurface(this);
        WatchPointer(Surface);
    } else
        ShowNotice(QStringLiteral("No picture: this display offers no OpenGL."));
}

TPreviewView::~TPreviewView() {
    // Frees the render context while the view and its surface still exist.
    Detach();
}

bool TPreviewView::DisplayHasOpenGL() {
    // Worked out once per run, on first use: a throwaway context is created and made current on an
    // offscreen surface, and either failing means no OpenGL.
    static const bool works = [] {
        QOpenGLContext context;
        QOffscreenSurface surface;
        surface.create();
        if (!context.create() || !context.makeCurrent(&surface)) return false;
        context.doneCurrent();
        return true;
    }();
    return works;
}

bool TPreviewView::RealWindowSystem() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool TPreviewView::CanDrawPicture() const {
    return Surface && Surface->Ready();
}

bool TPreviewView::Attach(mpv_handle* mpv) {
    // No surface means the constructor has already shown why, or there is no window system; no new
    // notice is shown.
    if (!Surface) return false;
    if (Surface->Bind(mpv)) {
        // A notice from an earlier failed Attach is hidden once binding succeeds.
        if (NoticeLine) NoticeLine->hide();
        return true;
    }
    ShowNotice(QStringLiteral("No picture: the player cannot draw with this display's OpenGL."));
    return false;
}

void TPreviewView::Detach() {
    if (Surface) Surface->Free();
}

void TPreviewView::ShowNotice(const QString& text) {
    // Made when first needed: an empty line waiting hidden would be a nameless text to a screen reader.
    if (!NoticeLine) {
        NoticeLine = new QLabel(this);
        NoticeLine->setAlignment(Qt::AlignCenter);
        NoticeLine->setWordWrap(true);
        // Inset six pixels on each side; resizeEvent keeps that inset.
        NoticeLine->setGeometry(rect().adjusted(6, 0, -6, 0));
    }
    NoticeLine->setText(text);
    NoticeLine->show();
    NoticeLine->raise();
}

void TPreviewView::WatchPointer(QWidget* widget) {
    widget->setMouseTracking(true);
    // The view filters both itself and its surface, so moving over the picture also shows the
    // pointer.
    widget->installEventFilter(this);
}

bool TPreviewView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        unsetCursor();
        PointerTimer->start();
        break;
    case QEvent::Leave:
        PointerTimer->stop();
        unsetCursor();
        break;
    default:
        break;
    }
    // Events pass on after the cursor handling; nothing is swallowed.
    return QWidget::eventFilter(watched, event);
}

void TPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The surface and the notice follow the area's size.
    if (Surface) Surface->setGeometry(rect());
    if (NoticeLine) NoticeLine->setGeometry(rect().adjusted(6, 0, -6, 0));
}
