// The question about time away as the user meets it: the real main window,
// hidden in the tray, a scripted desktop idle time, keys and clicks.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/fakegui.h"
#include "../support/fakes.h"
#include "../support/modal.h"
#include "../support/scriptedidle.h"
#include "common/atomicfile.h"
#include "shell/awaydialog.h"
#include "shell/mainwindow.h"
#include "shell/taskdialog.h"

namespace ravell {

using testing::ScriptedIdle;

using testing::Activate;
using testing::Child;
using testing::KeyOnFocus;
using testing::TypeIntoFocus;

namespace {

// Runs the step on the dialog of the given class once it is the modal one.
template <class Dialog>
void WhenShown(std::function<void(QWidget*)> step) {
  // Polls every 10 ms from the event loop instead of waiting on a signal, so the step runs
  // whenever the dialog appears while a QTRY_ macro or a modal loop is processing events.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    QWidget* modal = QApplication::activeModalWidget();
    // Any other modal widget, or one not yet visible, leaves the timer running for the next poll.
    if (!qobject_cast<Dialog*>(modal) || !modal->isVisible()) return;
    // The timer is stopped before the step runs, so if the step opens a modal task dialog and its
    // nested event loop, the timer cannot fire again and repeat the step.
    timer->deleteLater();
    timer->stop();
    step(modal);
  });
  timer->start();
}

}  // namespace

// Each data row answers the away question one way, through the real window and dialog, and then
// checks the day log rows that result.
class AwayWindowTest : public QObject {
  Q_OBJECT

  struct Fixture {
    QTemporaryDir folder;
    // Every moment the test sees comes from this clock, which starts at 9:00 and moves only
    // through Advance.
    ManualClock clock{EncodeDate(QDate(2004, 3, 7)) + EncodeTime(9, 0, 0)};
    testing::RecordingMessages messages;
    testing::FakeGui gui;
    // Built on the same clock as the tracker, so the idle time it scripts follows each Tick.
    ScriptedIdle idle{clock};
    std::unique_ptr<Tracker> tracker;
    // Declared after tracker and so destroyed before it, since the window is built on *tracker.
    std::unique_ptr<MainWindow> window;

    Fixture() {
      // Idle detection is on with a ten-minute threshold, so the half hour without input in
      // AwayHalfAnHour counts as time away.
      WriteFileAtomic(folder.path() + "/ravell.ini",
                      "[Storage]\r\nTarget=Log\r\n[Options]\r\nIdleDetection=Yes\r\n"
                      "IdleTime=0:10:00\r\n");
      WriteFileAtomic(folder.path() + "/projects.lst", "Acme=20.00\r\nHome=\r\n");
      TrackerEnvironment env{folder.path(), &clock, &messages, {}};
      tracker = std::make_unique<Tracker>(std::move(env));
      window = std::make_unique<MainWindow>(*tracker, gui);
      window->FormCreate();
      // With the window's own timer stopped, Tick is the only caller of Timer1Timer, and each call
      // is exactly one second.
      window->timer()->stop();  // the test ticks
      tracker->away().SetIdleSource(&idle);
      // Marks the user present at 9:00 so the idle time starts from zero.
      idle.Input();
    }
    void Tick(int seconds) {
      for (int i = 0; i < seconds; ++i) {
        clock.Advance(kOneSecond);
        window->Timer1Timer();
      }
    }
    // Design from 9:00, the user away from 9:30 to 10:00, back at 10:00.
    void AwayHalfAnHour() {
      tracker->session().NewTask("Acme", "Design");
      // There are 1800 one-second ticks, each followed by input, so the idle time stays near zero
      // until 9:30.
      for (int i = 0; i < 30 * 60; ++i) {
        Tick(1);
        idle.Input();
      }
      // Then 1800 seconds pass with no input, and the idle time grows past the threshold up to
      // 10:00.
      Tick(30 * 60);
      // Input at 10:00 followed by one tick lets the tracker see the return and raise the
      // question.
      idle.Input();
      Tick(1);
    }
    QStringList Rows() {
      QStringList rows;
      const DayLog& log = tracker->day_log();
      for (int i = 0; i < log.row_count(); ++i)
        rows << log.Row(i).time_frame + "|" + log.Row(i).task + "|" + log.Row(i).project;
      return rows;
    }
  };

 private slots:
  void AnswersFromTheTray_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Enter keeps the time") << "enter" << QStringList{"9:00:00|Design|Acme"};
    QTest::newRow("Tab to Discard it, Space")
        << "discard"
        << QStringList{"9:00:00-9:30:00 (0:30:00)|Design|Acme", "10:00:00|Design|Acme"};
    QTest::newRow("Record as another task, chosen in the task dialog")
        << "other"
        << QStringList{"9:00:00-9:30:00 (0:30:00)|Design|Acme",
                       "9:30:00-10:00:00 (0:30:00)|Meeting|Home", "10:00:00|Design|Acme"};
  }
  void AnswersFromTheTray() {
    QFETCH(QString, how);
    QFETCH(QStringList, rows);
    Fixture f;  // the window stays hidden, as in the tray
    f.AwayHalfAnHour();
    QString shown_text;
    // Starts true so that the check at the end proves the step ran and saw the window hidden.
    bool window_shown = true;
    WhenShown<AwayDialog>([&](QWidget* dialog) {
      shown_text = Child<QLabel>(dialog, "AwayText")->text();
      window_shown = f.window->isVisible();
      // The Stop button offers the moment the absence began, 9:30:00.
      QCOMPARE(Child<QPushButton>(dialog, "StopButton")->text(), QString("Stop at 9:30:00"));
      Activate(dialog);
      if (how == "enter") {
        KeyOnFocus(Qt::Key_Return);
      } else if (how == "discard") {
        // Tab moves focus one step from the default button; checking it makes sure Space presses
        // Discard.
        KeyOnFocus(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("DiscardButton"));
        KeyOnFocus(Qt::Key_Space);
      } else {
        // Registered before the click, because the click opens the task dialog modally and this
        // step must run inside that dialog's loop.
        WhenShown<TaskDialog>([](QWidget* task) {
          QCOMPARE(task->windowTitle(), QString("Record time away"));
          Activate(task);
          auto* project = Child<QComboBox>(task, "ComboProject");
          project->setCurrentIndex(project->findText("Home"));
          TypeIntoFocus("Meeting");
          KeyOnFocus(Qt::Key_Return);
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "OtherTaskButton"), Qt::LeftButton);
      }
    });
    // Spins the event loop until the step has run.
    QTRY_VERIFY(!shown_text.isEmpty());
    // Retried because the answer reaches the day log only after the dialog closes.
    QTRY_COMPARE(f.Rows(), rows);
    QCOMPARE(shown_text,
             QString("You were away from 9:30:00 to 10:00:00 (0:30:00) while Design (Acme) was "
                     "running."));
    QVERIFY(!window_shown);
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.tracker->away().pending_count(), 0);
  }
};

}  // namespace ravell

QTEST_MAIN(ravell::AwayWindowTest)
#include "awaywindow_test.moc"
