// Keeps the screen from blanking while a preview plays: on Linux through the freedesktop ScreenSaver service
// on the session bus (GNOME, KDE, Xfce and others answer it, and drop a hold when its program ends; without a
// session bus or without the service nothing happens; the service is never waited for), on Windows by the
// thread's execution state.
#pragma once

#include <QObject>

#include <functional>

class TScreenKeeper : public QObject {
    Q_OBJECT
  public:
    explicit TScreenKeeper(QObject* parent = nullptr);
    // A hold still in place is let go.
    ~TScreenKeeper() override;

    // Asks for the screen to stay on, or lets it blank again; a repeat of the last wish does nothing.
    void Hold(bool hold);
    bool Holding() const { return Wanted; }

  private:
    void Settle();
    void Ask();
    void LetGo();

    bool Wanted = false;
    bool Asking = false; // an Inhibit call waits for its answer
    bool HasCookie = false;
    uint Cookie = 0;
};

// Tests put their own handler in place of the service: it is told each change of wish. An empty one puts the
// service back. Returns the one replaced.
using TScreenKeepingHandler = std::function<void(bool hold)>;
TScreenKeepingHandler SetScreenKeepingHandler(TScreenKeepingHandler handler);
