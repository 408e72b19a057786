// The desktop's side of time away over a private session bus: idle time from
// the two D-Bus services, logind's sleep signal, and reminders as desktop
// notifications that bring up the window when clicked. Run under
// dbus-run-session, with the system bus pointed at the same bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include "../support/fakes.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "shell/awayshell.h"
#include "shell/awaysources.h"

namespace ravell {

class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public slots:
  uint GetSessionIdleTime() { return idle; }

 public:
  uint idle = 1234;
};

class FakeMutter : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
 public slots:
  qulonglong GetIdletime() { return 777; }
};

class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public slots:
  uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    bodies << body;
    this->actions = actions;
    return 7;
  }

 public:
  QStringList bodies;
  QStringList actions;
};

class CountingAwayUi : public AwayUi {
 public:
  void AbsencePending() override { ++pending; }
  std::optional<AwayReply> AskAway(const AwayQuestion&) override { return std::nullopt; }
  int pending = 0;
};

class AwaySourcesTest : public QObject {
  Q_OBJECT

  // The services live on a connection of their own, as another program's would.
  QDBusConnection service_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fakes");

  void Serve(const char* name, const char* path, QObject* object) {
    QVERIFY(service_.registerObject(path, object, QDBusConnection::ExportAllSlots));
    QVERIFY(service_.registerService(name));
  }
  void Emit(const char* path, const char* interface, const char* signal, QVariantList args) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, signal);
    message.setArguments(args);
    QVERIFY(service_.send(message));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    QVERIFY(service_.isConnected());
  }

  void IdleTimeFromTheScreenSaverThenGnomesMonitor() {
    // The probe at start waits for its answer, so the services answer from
    // a thread of their own.
    QThread services;
    FakeScreenSaver saver;
    FakeMutter mutter;
    services.start();
    // Stopped before the services go.
    auto stop = qScopeGuard([&services] {
      services.quit();
      services.wait();
    });
    saver.moveToThread(&services);
    mutter.moveToThread(&services);
    Serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", &saver);
    QString name;
    std::unique_ptr<IdleSource> source = MakeIdleSource(&name);
    QVERIFY(source);
    QCOMPARE(name, QString("org.freedesktop.ScreenSaver"));
    QCOMPARE(source->IdleMs(), std::optional<qint64>(1234));  // the reading at start
    saver.idle = 60000;
    // Asked on one tick, read on a later one: the window never waits for it.
    QTRY_COMPARE(source->IdleMs(), std::optional<qint64>(60000));

    Serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", &mutter);
    source = MakeIdleSource(&name);
    QCOMPARE(name, QString("org.gnome.Mutter.IdleMonitor"));
    QCOMPARE(source->IdleMs(), std::optional<qint64>(777));
  }

  void SleepSignalAndReminderNotifications() {
    QTemporaryDir folder;
    WriteFileAtomic(folder.path() + "/ravell.ini",
                    "[Storage]\r\nTarget=Log\r\n[Options]\r\nSleepDetection=Yes\r\n"
                    "RemindNoTask=0:00:05\r\n");
    ManualClock clock(EncodeDate(QDate(2004, 3, 7)) + EncodeTime(9, 0, 0));
    testing::RecordingMessages messages;
    Tracker tracker({folder.path(), &clock, &messages, {}});
    tracker.Start(nullptr);
    QWidget window;
    QSystemTrayIcon tray;
    int shown = 0;
    FakeNotifications notifications;
    Serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &notifications);
    AwayShell shell(tracker, &window, &tray, [&shown] { ++shown; });

    // No task runs for 5 s of activity: the reminder goes to the desktop.
    for (int i = 0; i < 6; ++i) {
      clock.Advance(kOneSecond);
      tracker.Timer1Timer();
    }
    QTRY_COMPARE(notifications.bodies, QStringList{"No task is running"});
    QCOMPARE(notifications.actions, QStringList({"default", "Show Ravell"}));
    Emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
         {7u, QString("default")});
    QTRY_COMPARE(shown, 1);

    // logind says the machine sleeps and wakes: a question waits.
    CountingAwayUi ui;
    tracker.away().SetUi(&ui);
    tracker.session().NewTask("Acme", "Design");
    QVERIFY(service_.registerService("org.freedesktop.login1"));
    Emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
    QTest::qWait(50);
    clock.Advance(kOneSecond * 20 * 60);
    Emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
    QTRY_VERIFY(tracker.away().away());
    clock.Advance(kOneSecond);
    tracker.Timer1Timer();
    QCOMPARE(ui.pending, 1);
    tracker.away().SetUi(nullptr);
  }

  // logind's signal is listened to only while sleep detection is on, and
  // follows the option as it changes.
  void SleepSignalFollowsTheOption() {
    QTemporaryDir folder;
    WriteFileAtomic(folder.path() + "/ravell.ini", "[Storage]\r\nTarget=Log\r\n");
    ManualClock clock(EncodeDate(QDate(2004, 3, 7)) + EncodeTime(9, 0, 0));
    testing::RecordingMessages messages;
    Tracker tracker({folder.path(), &clock, &messages, {}});
    tracker.Start(nullptr);
    SleepSignals sleep(tracker.away());
    tracker.away().SetSleepListener([&sleep](bool on) { sleep.Listen(on); });
    const auto tick = [&] {
      clock.Advance(kOneSecond);
      tracker.Timer1Timer();
    };
    tick();
    QVERIFY(!sleep.connected());
    for (const char* value : {"Yes", "No", "Yes"}) {
      tracker.settings().Write("Options", "SleepDetection", value);
      tick();
      QCOMPARE(sleep.connected(), QByteArray(value) == "Yes");
    }
    tracker.away().SetSleepListener(nullptr);
  }
};

}  // namespace ravell

QTEST_MAIN(ravell::AwaySourcesTest)
#include "awaysources_test.moc"
