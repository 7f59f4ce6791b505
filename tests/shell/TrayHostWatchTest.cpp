// A panel's StatusNotifier watcher coming and going on a private session bus.

#include "tests/common/ChildProcess.h"

#include "sender/shell/TrayHostWatch.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using orva::sender::TrayHostWatch;

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// What a panel offers on the bus: the watcher, and whether a host (the panel's tray
// itself) has registered with it.
class PanelWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    bool isHostRegistered() const { return m_host; }
    void registerHost()
    {
        // Set before the signal goes out, so a listener that reads the property in response
        // already gets true.
        m_host = true;
        emit StatusNotifierHostRegistered();
    }

signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    bool m_host = false;
};

// Each test gets its own bus in its own temporary folder, with two named connections to it:
// "program" for the watch under test and "panel" for the fake panel. The watcher object is on the
// bus from the start, but its service name is not; each test claims that name when its scenario
// calls for it.
class TrayHostWatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(orva::testing::findProgram(QStringLiteral("dbus-daemon")).isEmpty())
            << "dbus-daemon is not installed (package dbus)";
        ASSERT_TRUE(folder.isValid());
        address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
        daemon = orva::testing::spawn({QStringLiteral("dbus-daemon"), QStringLiteral("--session"),
                                       QStringLiteral("--address=") + address, QStringLiteral("--nofork"),
                                       QStringLiteral("--nopidfile")},
                                      -1, -1)
                     .pid;
        ASSERT_GT(daemon, 0);
        // The daemon may not be listening yet when spawn returns, so connecting is tried up to 200
        // times, 50 ms apart.
        for (int waited = 0; waited < 10000; waited += 50) {
            if (QDBusConnection::connectToBus(address, QStringLiteral("program")).isConnected())
                break;
            // Qt keeps a failed connection under its name, and connecting again under that name
            // would return the failed one.
            QDBusConnection::disconnectFromBus(QStringLiteral("program"));
            QThread::msleep(50);
        }
        // Looks up the connection opened in the loop by its name; it does not open another.
        ASSERT_TRUE(QDBusConnection(QStringLiteral("program")).isConnected());
        panel = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("panel")));
        ASSERT_TRUE(panel->isConnected());
        ASSERT_TRUE(panel->registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher.get(),
                                          QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
        // The panel is another program: it answers while this thread waits for it.
        watcher->moveToThread(&panelThread);
        panelThread.start();
    }
    void TearDown() override
    {
        // The thread must have ended before the watcher is deleted from this one, as the object
        // lives over there.
        panelThread.quit();
        panelThread.wait();
        // The bus forgets the object as it goes, so it goes while the bus is still there.
        watcher.reset();
        panel.reset();
        // Dropping the handle does not close a named connection; that takes a disconnect by name.
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        orva::testing::terminate(daemon);
    }

    QTemporaryDir folder;
    QString address;
    pid_t daemon = -1;
    std::unique_ptr<PanelWatcher> watcher = std::make_unique<PanelWatcher>();
    QThread panelThread;
    std::unique_ptr<QDBusConnection> panel;

    void registerHost()
    {
        // Blocks until the panel thread has run the call, so the host is registered on return. It
        // needs that thread's event loop running and would deadlock if called from the panel
        // thread itself.
        QMetaObject::invokeMethod(watcher.get(), &PanelWatcher::registerHost, Qt::BlockingQueuedConnection);
    }
};

} // namespace

TEST_F(TrayHostWatchTest, WatcherWithAHostIsATrayUntilItLeavesTheBus)
{
    TrayHostWatch watch(QDBusConnection(QStringLiteral("program")));
    EXPECT_FALSE(watch.isPresent());
    QSignalSpy changes(&watch, &TrayHostWatch::presenceChanged);

    // The watcher alone is no tray yet: nothing would show the icon.
    ASSERT_TRUE(panel->registerService(kWatcherService));
    // A signal that must not come cannot be waited for, so the bus gets 300 ms to deliver the news
    // and the event loop then handles whatever arrived.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.isPresent());
    EXPECT_EQ(changes.count(), 0);

    registerHost();
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_TRUE(watch.isPresent());
    // Taking the entry out empties the spy, so the first entry after the next wait is the next
    // change.
    EXPECT_EQ(changes.takeFirst().at(0).toBool(), true);

    // The watcher still says a host is registered and emits nothing here, so losing the service
    // name alone has to end the presence.
    ASSERT_TRUE(panel->unregisterService(kWatcherService));
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(watch.isPresent());
    EXPECT_EQ(changes.takeFirst().at(0).toBool(), false);
}

TEST_F(TrayHostWatchTest, PanelThereBeforeTheProgramIsATrayAtOnce)
{
    // The reverse order of the other test: the host's signal has passed before the watch exists,
    // so it can only learn of the host by asking for the property.
    registerHost();
    ASSERT_TRUE(panel->registerService(kWatcherService));
    TrayHostWatch watch(QDBusConnection(QStringLiteral("program")));
    // No event loop runs between construction and this check, so the answer must be ready when the
    // constructor returns.
    EXPECT_TRUE(watch.isPresent());
}

#include "TrayHostWatchTest.moc"
