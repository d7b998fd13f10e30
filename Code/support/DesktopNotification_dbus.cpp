// Desktop notifications through the freedesktop Notifications service on the session bus.
#include "DesktopNotification.h"

#include "Platform.h"
#include "SkinPictures.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kAnswerWithinMs = 5000;

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

QString AppIcon() {
    const QString picture = SkinPicturePath(QStringLiteral("vantorel"));
    return QFileInfo::exists(picture) ? QUrl::fromLocalFile(picture).toString() : QStringLiteral("vantorel");
}

// Runs the caller's next step once, whichever comes first.
class TOnce {
  public:
    explicit TOnce(std::function<void()> step)
        : Step(std::make_shared<std::function<void()>>(std::move(step))) {}
    void operator()() const {
        if (!*Step) return;
        const std::function<void()> step = std::move(*Step);
        *Step = nullptr;
        step();
    }

  private:
    std::shared_ptr<std::function<void()>> Step;
};

QDBusPendingCall Notify(QDBusConnection bus, const QString& summary, QString body, bool bodyMarkup) {
    // A service that reads markup would take a file named "<b>.avi" for bold text.
    if (bodyMarkup) body = body.toHtmlEscaped();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantorel"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage notify = Call(QStringLiteral("Notify"));
    notify << QStringLiteral("Vantorel") << uint(0) << AppIcon() << summary << body << QStringList() << hints
           << int(-1);
    return bus.asyncCall(notify, kAnswerWithinMs);
}

// Runs `then` when the call has its answer.
void OnAnswer(const QDBusPendingCall& call, const std::function<void(QDBusPendingCallWatcher*)>& then) {
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(),
                     [then](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         then(answered);
                     });
}

} // namespace

void SendOnDesktop(const std::string& summary, const std::string& body, std::function<void()> whenSent,
                   int waitMs) {
    if (!QCoreApplication::instance()) return;
    const TOnce sent(whenSent ? std::move(whenSent) : [] {});
    // Asking for a bus that is not there would have one launched for us.
    if (!Platform::HasSessionBus()) {
        QTimer::singleShot(0, QCoreApplication::instance(), sent);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, QCoreApplication::instance(), sent);
        return;
    }
    QTimer::singleShot(waitMs, QCoreApplication::instance(), sent);
    // First ask what the service can show; no answer means no service, and then nothing is sent.
    const QString title = QString::fromStdString(summary), text = QString::fromStdString(body);
    OnAnswer(bus.asyncCall(Call(QStringLiteral("GetCapabilities")), kAnswerWithinMs),
             [bus, title, text, sent](QDBusPendingCallWatcher* call) {
                 const QDBusPendingReply<QStringList> reply = *call;
                 if (reply.isError()) {
                     sent();
                     return;
                 }
                 OnAnswer(Notify(bus, title, text, reply.value().contains(QStringLiteral("body-markup"))),
                          [sent](QDBusPendingCallWatcher*) { sent(); });
             });
}
