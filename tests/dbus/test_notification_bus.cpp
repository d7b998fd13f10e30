// The notification at the end of a batch, on a private session bus (the test runs under dbus-run-session)
// with a stand-in for the desktop's notification service.
#include "AppObjects.h"
#include "BatchReport.h"
#include "Platform.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"
#include "batch_wait.h"
#include "engine_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

using namespace engine_test;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

// These are the parts of one Notify call that the tests check.
struct Notice {
    QString App, Icon, Summary, Body;
    QVariantMap Hints;
};

// Answers as a notification service does, on a connection of its own, and notes every notice.
class NotificationService : public QDBusVirtualObject {
  public:
    // Bus is declared first, so it is connected before this body runs. Registered stays false if
    // the name is already owned on the bus.
    explicit NotificationService(QStringList capabilities) : Capabilities(std::move(capabilities)) {
        Bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
        Registered = Bus.registerService(kService);
    }
    // Dropping the name lets a later test find the bus without a notification service.
    ~NotificationService() override {
        Bus.unregisterService(kService);
        Bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // The advertised capabilities vary per test; "body-markup" is what the markup test turns
        // on.
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(Capabilities)));
            return true;
        }
        // Notify has eight arguments: app name, replaced id, icon, summary, body, actions, hints
        // and timeout. Indices 0, 2, 3, 4 and 6 are kept.
        if (message.member() == QLatin1String("Notify") && message.arguments().size() == 8) {
            const QVariantList a = message.arguments();
            Seen.push_back({a[0].toString(), a[2].toString(), a[3].toString(), a[4].toString(),
                            qdbus_cast<QVariantMap>(a[6])});
            // The reply id is the running count, so the first notice gets 1.
            connection.send(message.createReply(QVariant::fromValue(uint(Seen.size()))));
            return true;
        }
        // Any other member is left unhandled.
        return false;
    }

    QDBusConnection Bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("service"));
    bool Registered = false;
    QStringList Capabilities;
    std::vector<Notice> Seen;
};

class NotificationBus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run this test under dbus-run-session";
        // Both handlers only return true, so a batch never opens a folder or powers anything off.
        Platform::SetOpenFolderHandler([](const std::string&) { return true; });
        Platform::SetPowerOffHandler([] { return true; });
        CreateAppObjects();
        std::filesystem::create_directories(App.Path + "Config");
        CommonLib->ExeFolder = App.Path;
        CommonLib->EncoderName = UniqueProcessName("vtbus");
        // The encoder is a stub installed under a process name unique to this run.
        InstallStub(App.Path, CommonLib->EncoderName);
        CustomProc->FillOptionCombos();
        CustomProc->ApplyQualityPreset();
        // Every pause is replaced by one of length 0.
        CustomProc->PauseLength = [](int) { return 0; };
        Main.edtOutputFolder->setText(QString::fromStdString(App.Path + "out"));
        Main.chkShowOutputDirectory->setChecked(false);
    }
    void TearDown() override {
        ::unsetenv("ENGINE_STUB_SCRIPT");
        CustomProc->PauseLength = nullptr;
    }

    void AddRows(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const std::string path = App.Path + name;
            // Each source file holds a single byte. The seven cells start with "True" and the full
            // path.
            std::ofstream(path) << "x";
            auto* row = new QTreeWidgetItem;
            const std::string cells[] = {"True", path, "1 B", "00:00:05", "00:00:00", "00:00:05", "00:00:05"};
            for (int i = 0; i < 7; ++i)
                row->setText(i, QString::fromStdString(cells[i]));
            Main.dxTreeSourceFileInfo->addTopLevelItem(row);
        }
    }

    // Converts the list and gives the bus time to carry whatever was sent.
    void Convert() {
        Main.btnConvertClick();
        ASSERT_TRUE(WaitForBatchEnd());
        // The 300 ms wait gives the bus time to deliver whatever the batch sent.
        QTest::qWait(300);
    }

    TempAppFolder App;
    TFrmMainForm Main;
    TfrmOption Options;
    TfrmConverting Progress;
};

} // namespace

TEST_F(NotificationBus, ABatchWithOneUnreadableFileEndsWithOneNoticeNamingIt) {
    NotificationService service({QStringLiteral("body")});
    ASSERT_TRUE(service.Registered);
    AddRows({"a.avi", "unreadable.avi", "c.avi"});
    ::setenv("ENGINE_STUB_SCRIPT", "fail-on:unreadable", 1);
    Convert();
    QTRY_COMPARE_WITH_TIMEOUT(service.Seen.size(), size_t(1), 5000);
    // After the first notice arrives, a further 300 ms shows that no second notice follows.
    QTest::qWait(300);
    ASSERT_EQ(service.Seen.size(), 1u);
    const Notice& n = service.Seen[0];
    EXPECT_EQ(n.App, QStringLiteral("Vantorel"));
    EXPECT_EQ(n.Summary, QStringLiteral("Conversion finished with errors"));
    // The body gives the counts first, then the name of each failed file without its folder.
    EXPECT_EQ(n.Body.toStdString(), "2 files converted, 1 failed.\nFailed:\nunreadable.avi");
    EXPECT_EQ(n.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("vantorel"));
    EXPECT_FALSE(n.Icon.isEmpty());
    // Row 1 is the unreadable file.
    EXPECT_EQ(TSourceTreeList::MarkOf(Main.dxTreeSourceFileInfo->topLevelItem(1)), TFileOutcome::Failed);
}

TEST_F(NotificationBus, AServiceThatReadsMarkupGetsTheNamesAsPlainText) {
    NotificationService service({QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(service.Registered);
    // The name holds the characters <, > and &, which a markup-reading service would take as
    // markup.
    AddRows({"<i>bold & more.avi"});
    ::setenv("ENGINE_STUB_SCRIPT", "fail-on:bold", 1);
    Convert();
    QTRY_COMPARE_WITH_TIMEOUT(service.Seen.size(), size_t(1), 5000);
    // Only row fails, hence 0 converted. Each of <, > and & becomes its entity.
    EXPECT_EQ(service.Seen[0].Body.toStdString(),
              "0 files converted, 1 failed.\nFailed:\n&lt;i&gt;bold &amp; more.avi");
}

TEST_F(NotificationBus, WithoutANotificationServiceTheBatchEndsAsAlways) {
    // Earlier services have dropped the name in their destructors, so none is registered here.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
    AddRows({"a.avi", "b.avi"});
    ::setenv("ENGINE_STUB_SCRIPT", "fail-on:b.avi", 1);
    Convert();
    // Nothing waits for a service that is not there: the batch has wound down when it has ended.
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_FALSE(Progress.isVisible());
    ASSERT_EQ(BatchResults().size(), 2u);
    EXPECT_EQ(BatchResults()[1].Outcome, TFileOutcome::Failed);
    // A service that comes later hears nothing of the old batch.
    NotificationService late({QStringLiteral("body")});
    QTest::qWait(500);
    EXPECT_TRUE(late.Seen.empty());
}

// The power-off ends the program: the notice must be out before it is asked for.
TEST_F(NotificationBus, WithShutdownCheckedTheNoticeGoesOutBeforeThePowerOff) {
    NotificationService service({QStringLiteral("body")});
    ASSERT_TRUE(service.Registered);
    AddRows({"a.avi"});
    Main.chkShutdown->setChecked(true);
    // The value 99 shows whether the power-off handler ever ran.
    size_t seenAtPowerOff = 99;
    Platform::SetPowerOffHandler([&] {
        seenAtPowerOff = service.Seen.size();
        return true;
    });
    int ended = 0;
    // Ending the program is replaced by a counter so that the test process survives.
    CustomProc->EndProgram = [&] { ++ended; };
    Convert();
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 5000);
    EXPECT_EQ(seenAtPowerOff, 1u);
    // The global hooks and the checkbox are restored for the tests that follow.
    CustomProc->EndProgram = nullptr;
    Platform::SetPowerOffHandler([] { return true; });
    Main.chkShutdown->setChecked(false);
    Progress.hide();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication sets the locale from the environment on Unix. The numeric part is put back to
    // "C" afterwards, so decimals use a point.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
