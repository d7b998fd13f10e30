// Keeping the screen on while a preview plays, on a private session bus with a stand-in for the desktop's
// screen saver service.
#include "ScreenKeeper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Answers as the screen saver service does, on a connection of its own; keeps the holds in place.
class ScreenSaverService : public QDBusVirtualObject {
  public:
    ScreenSaverService() {
        Bus.registerVirtualObject(kPath, this);
        Registered = Bus.registerService(kService);
    }
    ~ScreenSaverService() override {
        Bus.unregisterService(kService);
        Bus.unregisterObject(kPath);
    }
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList a = message.arguments();
        // Every Inhibit is counted, including refused ones, and its app name and reason are kept
        // for checks.
        if (message.member() == QLatin1String("Inhibit") && a.size() == 2) {
            App = a[0].toString();
            Reason = a[1].toString();
            ++Asked;
            if (Refuse) {
                // A refusal answers with an AccessDenied error and records no hold.
                connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no")));
                return true;
            }
            // Cookies start at 1 and never repeat while one service lives.
            Held.insert(++LastCookie);
            connection.send(message.createReply(QVariant::fromValue(LastCookie)));
            return true;
        }
        if (message.member() == QLatin1String("UnInhibit") && a.size() == 1) {
            // An unknown cookie erases nothing but is still counted. No reply is sent.
            Held.erase(a[0].toUInt());
            ++LetGo;
            return true;
        }
        return false;
    }

    QDBusConnection Bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("saver"));
    bool Registered = false;
    bool Refuse = false;
    QString App, Reason;
    int Asked = 0, LetGo = 0;
    uint LastCookie = 0;
    std::set<uint> Held;
};

} // namespace

// SetUp gives each test a fresh service. Holding it in a unique_ptr lets a test remove it midway.
class ScreenKeeperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run this test under dbus-run-session";
        Service = std::make_unique<ScreenSaverService>();
        ASSERT_TRUE(Service->Registered);
    }
    std::unique_ptr<ScreenSaverService> Service;
};

TEST_F(ScreenKeeperTest, AHoldIsAskedForWhilePlayingAndLetGoAfter) {
    TScreenKeeper keeper;
    keeper.Hold(true);
    QTRY_COMPARE_WITH_TIMEOUT(Service->Held.size(), size_t(1), 5000);
    EXPECT_EQ(Service->App, QStringLiteral("Vantorel"));
    EXPECT_EQ(Service->Reason, QStringLiteral("Playing a preview"));
    // While a hold is in place, a repeated wish sends no second Inhibit, so Asked stays 1.
    keeper.Hold(true); // a repeat asks nothing more
    keeper.Hold(false);
    QTRY_VERIFY_WITH_TIMEOUT(Service->Held.empty(), 5000);
    EXPECT_EQ(Service->Asked, 1);
}

TEST_F(ScreenKeeperTest, WishesThatChangeBeforeTheAnswerLeaveNoHoldBehind) {
    TScreenKeeper keeper;
    // Play, pause, play, pause faster than the service answers: it ends without a hold.
    keeper.Hold(true);
    keeper.Hold(false);
    keeper.Hold(true);
    keeper.Hold(false);
    // The test waits until every Inhibit has been matched by an UnInhibit. Then 200 ms more would
    // catch any late message.
    QTRY_VERIFY_WITH_TIMEOUT(Service->Asked >= 1 && Service->LetGo == Service->Asked, 5000);
    QTest::qWait(200);
    EXPECT_TRUE(Service->Held.empty());

    // And the other way round it ends holding.
    keeper.Hold(true);
    keeper.Hold(false);
    keeper.Hold(true);
    QTRY_COMPARE_WITH_TIMEOUT(Service->Held.size(), size_t(1), 5000);
    QTest::qWait(200);
    EXPECT_EQ(Service->Held.size(), size_t(1));
}

TEST_F(ScreenKeeperTest, AKeeperThatGoesAwayLetsGo) {
    {
        TScreenKeeper keeper;
        // Leaving the scope destroys the keeper while it holds, and that hold must be released.
        keeper.Hold(true);
        QTRY_COMPARE_WITH_TIMEOUT(Service->Held.size(), size_t(1), 5000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Service->Held.empty(), 5000);
}

TEST_F(ScreenKeeperTest, ARefusalOrNoServiceChangesNothingAndIsNotAskedAgainAndAgain) {
    Service->Refuse = true;
    TScreenKeeper keeper;
    keeper.Hold(true);
    QTRY_COMPARE_WITH_TIMEOUT(Service->Asked, 1, 5000);
    // The 300 ms wait shows that a refusal is not followed by another Inhibit.
    QTest::qWait(300);
    EXPECT_EQ(Service->Asked, 1);
    keeper.Hold(false);
    // Nothing was granted, so letting go sends no UnInhibit.
    EXPECT_EQ(Service->LetGo, 0);

    // Destroying the service drops its name, so the second keeper finds no screen saver service at
    // all.
    Service.reset();
    TScreenKeeper alone;
    alone.Hold(true);
    alone.Hold(false);
    QTest::qWait(300);
    EXPECT_FALSE(alone.Holding());
}
