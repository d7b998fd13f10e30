// The screen kept on while a preview plays, through a handler the tests may replace; the system's own way
// otherwise (ScreenKeeper_dbus.cpp, ScreenKeeper_windows.cpp give Ask and LetGo).
#include "ScreenKeeper.h"

#include <utility>

namespace {

TScreenKeepingHandler& Handler() {
    static TScreenKeepingHandler handler;
    return handler;
}

} // namespace

TScreenKeepingHandler SetScreenKeepingHandler(TScreenKeepingHandler handler) {
    TScreenKeepingHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

TScreenKeeper::TScreenKeeper(QObject* parent) : QObject(parent) {}

TScreenKeeper::~TScreenKeeper() {
    if (HasCookie) LetGo();
}

void TScreenKeeper::Hold(bool hold) {
    if (hold == Wanted) return;
    Wanted = hold;
    if (Handler()) {
        Handler()(hold);
        return;
    }
    Settle();
}

void TScreenKeeper::Settle() {
    // While a call waits, its answer settles the wish as it stands then.
    if (Asking) return;
    if (Wanted && !HasCookie)
        Ask();
    else if (!Wanted && HasCookie)
        LetGo();
}
