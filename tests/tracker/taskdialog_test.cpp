// The task dialog in each of its modes, driven through its controls.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "../support/modal.h"
#include "shell/taskdialog.h"

namespace ravell {

namespace {

// Records what the dialog asks of its hooks: calls gets one "new|project|task" or
// "insert|project|task|start|end" line per call, and warnings gets each warning text. The hook
// lambdas capture this, so a Harness is always declared before the dialog that uses it and
// outlives it.
struct Harness {
  QStringList calls;
  QStringList warnings;
  // Handed to the dialog as its name limit. Rows that leave it at 0 get no length warning, and the
  // tests that check the limit set it to 127.
  qsizetype max_name_bytes = 0;

  // Two projects, of which only Alpha has a rate; Alpha plans two tasks and Beta one. Passing
  // with_warn as false leaves warn unset, so the dialog has to show its own message box.
  TaskDialogHooks Hooks(bool with_warn = true) {
    TaskDialogHooks hooks;
    hooks.max_name_bytes = max_name_bytes;
    hooks.projects = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    hooks.rate_text = [](const QString& project) {
      return project == QLatin1String("Alpha") ? QStringLiteral("12.5") : QString();
    };
    hooks.planned_tasks = [](const QString& project) {
      if (project == QLatin1String("Alpha")) return QStringList{"Design", "Review"};
      if (project == QLatin1String("Beta")) return QStringList{"Ship"};
      return QStringList{};
    };
    hooks.new_task = [this](const QString& project, const QString& task) {
      calls << "new|" + project + "|" + task;
    };
    hooks.insert_task = [this](const QString& project, const QString& task, QTime start,
                               QTime end) {
      // Times are formatted without a leading zero on the hour, matching the literal strings the
      // tests compare against.
      calls << "insert|" + project + "|" + task + "|" + start.toString("H:mm:ss") + "|" +
                   end.toString("H:mm:ss");
    };
    if (with_warn) hooks.warn = [this](const QString& text) { warnings << text; };
    return hooks;
  }
};

// A missing child stops the whole test run through qFatal instead of returning null, so a renamed
// object fails at once rather than crashing later.
template <typename T>
T* Child(const QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QLatin1String(name));
  if (!child) qFatal("no child %s", name);
  return child;
}

// The task box is the editable combo named Edit1; typing and clicks go to its line edit.
QLineEdit* TaskBox(const QWidget& dialog) { return Child<QComboBox>(dialog, "Edit1")->lineEdit(); }

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Puts start, end and delta into one space-separated string, so a single comparison checks all
// three fields.
QString Times(const TaskDialog& dialog) {
  return dialog.StartTime().toString("H:mm:ss") + " " + dialog.EndTime().toString("H:mm:ss") + " " +
         dialog.DeltaTime().toString("H:mm:ss");
}

using testing::KeyOnFocus;
using testing::TypeIntoFocus;

// Activation is needed so focus, and the key events sent to the focus widget, reach the dialog's
// controls.
void ShowActive(TaskDialog& dialog) {
  dialog.show();
  testing::Activate(&dialog);
}

// In an editable combo the focus may sit on the combo itself or on its line edit, so both count.
bool HasFocus(const QComboBox* combo) {
  return QApplication::focusWidget() == combo || QApplication::focusWidget() == combo->lineEdit();
}

// A key pressed in the task box as a user does: the dialog active, the task
// box focused (clicked into if the focus is elsewhere), the key sent to
// whatever widget then has the focus.
void KeyInTaskBox(TaskDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  testing::Activate(&dialog);
  if (!HasFocus(Child<QComboBox>(dialog, "Edit1"))) {
    // The focus is moved by a real click, as a user would move it, so focus handling in the dialog
    // runs as it does in use.
    QTest::mouseClick(TaskBox(dialog), Qt::LeftButton);
  }
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// via is either "Return", "keypad Enter", or the object name of a push button to click.
void Press(const QString& via, TaskDialog& dialog) {
  if (via == "Return") {
    KeyInTaskBox(dialog, Qt::Key_Return);
  } else if (via == "keypad Enter") {
    KeyInTaskBox(dialog, Qt::Key_Enter, Qt::KeypadModifier);
  } else {
    Child<QPushButton>(dialog, via.toLatin1().constData())->click();
  }
}

}  // namespace

class TaskDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // One row per mode. The buttons column lists the visible buttons among the three named ones,
  // left to right, and default_button gives the text of the one that is default, or is empty.
  void LaysOutEachMode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("pickers");
    QTest::addColumn<QString>("buttons");  // visible, left to right
    QTest::addColumn<QString>("default_button");
    // clang-format off
    QTest::newRow("New") << "New" << "New task" << QSize(367, 68) << false << "" << "";
    QTest::newRow("Add ToDo") << "Add ToDo" << "Add To Do" << QSize(367, 68) << false << "" << "";
    QTest::newRow("Insert") << "Insert" << "Insert record" << QSize(367, 110) << true << "" << "";
    QTest::newRow("Pause") << "Pause" << "Create pause task" << QSize(333, 110) << false
                           << "Skip this time,Create task,Cancel pause" << "Create task";
    QTest::newRow("Change") << "Change" << "Change record" << QSize(333, 145) << true
                            << "Change,Cancel" << "Change";
    // clang-format on
  }
  void LaysOutEachMode() {
    QFETCH(QString, mode);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(bool, pickers);
    QFETCH(QString, buttons);
    QFETCH(QString, default_button);
    Harness h;
    TaskDialog dialog(h.Hooks());
    // SetMode reports whether the name was known; only known names should lay out the dialog.
    QVERIFY(dialog.SetMode(mode));
    dialog.show();

    QCOMPARE(dialog.objectName(), QStringLiteral("TForm2"));
    QCOMPARE(dialog.windowTitle(), caption);
    QCOMPARE(dialog.size(), size);
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    for (const char* name : {"ComboProject", "Edit1", "SpeedButton1"}) {
      QVERIFY2(Child<QWidget>(dialog, name)->isVisible(), name);
    }
    // The rate field stays hidden in every mode, although RateText still returns its value.
    QVERIFY(!Child<QLineEdit>(dialog, "Rate")->isVisible());
    for (const char* name : {"TimeStart", "TimeEnd", "TimeDelta"}) {
      QCOMPARE(Child<QTimeEdit>(dialog, name)->isVisible(), pickers);
    }

    QList<QPushButton*> shown;
    QString default_text;
    // Only the three mode buttons are collected; SpeedButton1 is checked above among the widgets
    // that always show.
    for (const char* name : {"SkipTimeButton", "CreateTaskButton", "CancelPauseButton"}) {
      auto* button = Child<QPushButton>(dialog, name);
      if (button->isVisible()) shown << button;
      if (button->isVisible() && button->isDefault()) default_text = button->text();
    }
    // The buttons are sorted by x, because the order of the names in this list says nothing about
    // their order on screen.
    std::sort(shown.begin(), shown.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QPushButton* button : shown) {
      texts << button->text();
      QCOMPARE(button->y(), shown.first()->y());  // one row
    }
    QCOMPARE(texts.join(','), buttons);
    QCOMPARE(default_text, default_button);
    if (mode == "Change") {
      // In Change mode the button row must be centred within one pixel, which allows for integer
      // division, and must lie below the time pickers.
      const int centre = (shown.first()->geometry().left() + shown.last()->geometry().right()) / 2;
      QVERIFY(qAbs(centre - dialog.width() / 2) <= 1);
      QVERIFY(shown.first()->y() > Child<QTimeEdit>(dialog, "TimeStart")->geometry().bottom());
    }

    // Whatever shows lies wholly inside the client area, without overlaps.
    QList<QWidget*> visible;
    // Only direct children are checked, so the inner parts of composite widgets, such as a combo's
    // line edit, are not compared. Each visible child is tested against every visible child before
    // it, which covers every pair once.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible()) continue;
      QVERIFY2(dialog.rect().contains(child->geometry()), qPrintable(child->objectName()));
      for (QWidget* other : visible) {
        QVERIFY2(!other->geometry().intersects(child->geometry()),
                 qPrintable(other->objectName() + " overlaps " + child->objectName()));
      }
      visible << child;
    }
  }

  // Insert mode shows every input. Comparing whole maps also fails if an extra label has a buddy
  // or if one input has none.
  void EveryInputHasALabel() {
    Harness h;
    TaskDialog dialog(h.Hooks());
    dialog.SetMode("Insert");
    dialog.show();
    QMap<QString, QString> label_of;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->buddy()) label_of[label->buddy()->objectName()] = label->text();
    }
    const QMap<QString, QString> expected{{"ComboProject", "Project:"},
                                          {"Edit1", "Task:"},
                                          {"TimeStart", "From"},
                                          {"TimeEnd", "To"},
                                          {"TimeDelta", "Delta:"}};
    QCOMPARE(label_of, expected);
  }

  // Undefined is always appended after the hook's projects, and the first project becomes current.
  void InitProjectsAppendsUndefined() {
    Harness h;
    TaskDialog dialog(h.Hooks());
    auto* projects = Child<QComboBox>(dialog, "ComboProject");
    QCOMPARE(Items(projects), (QStringList{"Alpha", "Beta", "Undefined"}));
    QCOMPARE(dialog.ProjectText(), QStringLiteral("Alpha"));

    // A default TaskDialogHooks has empty hook functions, so the dialog must check each one before
    // calling it.
    TaskDialogHooks none;  // setup mode: no projects at all
    TaskDialog empty(none);
    QCOMPARE(Items(Child<QComboBox>(empty, "ComboProject")), QStringList{"Undefined"});
    empty.SetMode("New");
    empty.show();  // hooks unset: no rate, no planned tasks, no crash
    QCOMPARE(empty.RateText(), QString());
    QCOMPARE(Child<QComboBox>(empty, "Edit1")->count(), 0);
  }

  // SetTaskText runs before show, and showing fills the task list for the current project, Alpha.
  void ProjectChangeSetsRateAndPlannedTasks() {
    Harness h;
    TaskDialog dialog(h.Hooks());
    dialog.SetTaskText("Typed");
    dialog.show();
    auto* tasks = Child<QComboBox>(dialog, "Edit1");
    QCOMPARE(dialog.RateText(), QStringLiteral("12.5"));
    QCOMPARE(Items(tasks), (QStringList{"Design", "Review"}));
    QCOMPARE(dialog.TaskText(), QStringLiteral("Typed"));

    // Switching to Beta refills the list and clears the rate, because rate_text returns nothing
    // for Beta.
    Child<QComboBox>(dialog, "ComboProject")->setCurrentIndex(1);
    QCOMPARE(dialog.RateText(), QString());
    QCOMPARE(Items(tasks), QStringList{"Ship"});
    QCOMPARE(dialog.TaskText(), QStringLiteral("Typed"));  // the refill keeps what was typed

    // Typing a project that has no node empties the list.
    QTest::keyClicks(Child<QComboBox>(dialog, "ComboProject")->lineEdit(), "x");
    QCOMPARE(tasks->count(), 0);
  }

  void PresetsShowInTheControls() {
    Harness h;
    TaskDialog dialog(h.Hooks());
    dialog.SetProjectText("Beta");
    dialog.SetTaskText("Ship");
    // The 600 ms part is dropped, so the delta works out to exactly 0:45:00.
    dialog.SetTimes(QTime(9, 0, 0, 600), QTime(9, 45));
    dialog.SetMode("Change");
    dialog.show();
    QCOMPARE(Child<QComboBox>(dialog, "ComboProject")->currentIndex(), 1);
    QCOMPARE(dialog.ProjectText(), QStringLiteral("Beta"));
    QCOMPARE(dialog.TaskText(), QStringLiteral("Ship"));
    QCOMPARE(Times(dialog), QStringLiteral("9:00:00 9:45:00 0:45:00"));
    QCOMPARE(dialog.StartTime().msec(), 0);  // the pickers hold whole seconds

    // A name that is not in the list is set as editable text, not as an index.
    dialog.SetProjectText("Gamma");  // not in the list: typed text
    QCOMPARE(dialog.ProjectText(), QStringLiteral("Gamma"));
  }

  // The rule without the widgets: each field follows a value entered in another.
  void IntervalFollowsEnteredValues() {
    // Worked through the steps: entering a start keeps the delta and moves the end; entering an
    // end recomputes the delta; entering a delta moves the end. Times wrap over midnight, so 23:50
    // plus 0:15 ends at 0:05, and an end of 23:00 after a start of 23:50 gives a delta of 23:10. A
    // delta of zero puts the end on the start.
    LinkedInterval interval;
    interval.Set(QTime(9, 0, 0, 600), QTime(10, 0));
    const auto times = [&interval] {
      return interval.start().toString("H:mm:ss") + " " + interval.end().toString("H:mm:ss") + " " +
             interval.delta().toString("H:mm:ss");
    };
    QCOMPARE(times(), QStringLiteral("9:00:00 10:00:00 1:00:00"));
    struct Step {
      void (LinkedInterval::*entered)(QTime);
      QTime value;
      const char* expected;  // start end delta
    };
    const Step steps[] = {
        {&LinkedInterval::StartEntered, QTime(9, 30), "9:30:00 10:30:00 1:00:00"},  // delta kept
        {&LinkedInterval::EndEntered, QTime(11, 0), "9:30:00 11:00:00 1:30:00"},
        {&LinkedInterval::DeltaEntered, QTime(0, 15), "9:30:00 9:45:00 0:15:00"},
        {&LinkedInterval::StartEntered, QTime(23, 50), "23:50:00 0:05:00 0:15:00"},  // wraps
        {&LinkedInterval::EndEntered, QTime(23, 0), "23:50:00 23:00:00 23:10:00"},
        {&LinkedInterval::DeltaEntered, QTime(0, 0), "23:50:00 23:50:00 0:00:00"},
        {&LinkedInterval::StartEntered, QTime(23, 50), "23:50:00 23:50:00 0:00:00"},  // same
    };
    for (const Step& step : steps) {
      (interval.*step.entered)(step.value);
      QCOMPARE(times(), QString::fromLatin1(step.expected));
    }
  }

  // Typed into a focused picker, a time stays as typed; the other fields
  // follow once the typing is done (Tab on, or Return).
  void TypedTimesStayAsTyped_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("finish");
    QTest::addColumn<QString>("times");  // start end delta
    // clang-format off
    QTest::newRow("To, Tab")         << "TimeEnd"   << "12:30:00" << int(Qt::Key_Tab)    << "12:00:00 12:30:00 0:30:00";
    QTest::newRow("To, Return")      << "TimeEnd"   << "12:30:00" << int(Qt::Key_Return) << "12:00:00 12:30:00 0:30:00";
    QTest::newRow("To before From")  << "TimeEnd"   << "9:05:00"  << int(Qt::Key_Tab)    << "12:00:00 9:05:00 21:05:00";
    QTest::newRow("From, Tab")       << "TimeStart" << "11:15:00" << int(Qt::Key_Tab)    << "11:15:00 12:15:00 1:00:00";
    QTest::newRow("From, Return")    << "TimeStart" << "13:30:00" << int(Qt::Key_Return) << "13:30:00 14:30:00 1:00:00";
    QTest::newRow("Delta, Tab")      << "TimeDelta" << "0:45:00"  << int(Qt::Key_Tab)    << "12:00:00 12:45:00 0:45:00";
    QTest::newRow("Delta, Return")   << "TimeDelta" << "2:05:30"  << int(Qt::Key_Return) << "12:00:00 14:05:30 2:05:30";
    // clang-format on
  }
  void TypedTimesStayAsTyped() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, finish);
    QFETCH(QString, times);
    Harness h;
    TaskDialog dialog(h.Hooks());
    dialog.SetMode("Insert");
    dialog.SetTimes(QTime(12, 0), QTime(13, 0));
    ShowActive(dialog);
    auto* picker = Child<QTimeEdit>(dialog, field.toLatin1().constData());
    // Tabs until the picker has focus, at most eight times, so a broken tab order fails at the
    // check below instead of looping forever.
    for (int i = 0; i < 8 && QApplication::focusWidget() != picker; ++i) KeyOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), picker);
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QCOMPARE(picker->time().toString("H:mm:ss"), typed);
    // While typing, the other fields wait.
    for (auto* other : dialog.findChildren<QTimeEdit*>()) {
      if (other == picker) continue;
      const QString before = other->objectName() == "TimeStart" ? "12:00:00"
                             : other->objectName() == "TimeEnd" ? "13:00:00"
                                                                : "1:00:00";
      QCOMPARE(other->time().toString("H:mm:ss"), before);
    }
    // Only the finishing key lets the other fields follow, and Return in a picker must not close
    // the dialog.
    KeyOnFocus(static_cast<Qt::Key>(finish));
    QCOMPARE(Times(dialog), times);
    QVERIFY(dialog.isVisible());
    // What the fields show is what is inserted.
    QTest::mouseClick(Child<QPushButton>(dialog, "SpeedButton1"), Qt::LeftButton);
    const QStringList parts = times.split(' ');
    // If the shown end is earlier than the start, the dialog refuses with the warning and calls
    // nothing.
    if (QTime::fromString(parts[1], "H:mm:ss") < QTime::fromString(parts[0], "H:mm:ss")) {
      QCOMPARE(h.warnings, QStringList{"A record cannot end before it starts."});
    } else {
      QCOMPARE(h.calls, QStringList{"insert|Alpha||" + parts[0] + "|" + parts[1]});
    }
  }

  // Each row gives the result code that confirming through via leaves on the dialog, and the one
  // hook call expected, if any.
  void ConfirmsByMode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("via");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("call");
    // clang-format off
    // Return and the keypad's Enter in the task box act as OK, but for "Change".
    for (const char* key : {"Return", "keypad Enter"}) {
      // newRow takes a const char*, so the row name is built as Latin-1 bytes, which live until
      // the end of the statement that adds the row.
      const auto row = [key](const char* mode) { return QString("%1, %2").arg(mode, key).toLatin1(); };
      QTest::newRow(row("New")) << "New" << key << 1 << "new|Alpha|Write";
      QTest::newRow(row("Insert")) << "Insert" << key << 1 << "insert|Alpha|Write|9:00:00|10:00:00";
      QTest::newRow(row("Add ToDo")) << "Add ToDo" << key << 1 << "";
      QTest::newRow(row("Pause")) << "Pause" << key << 1 << "";
      // Only the Change button confirms a change; Enter closes, as OK does.
      QTest::newRow(row("Change")) << "Change" << key << 2 << "";
    }
    QTest::newRow("New, OK")               << "New"      << "SpeedButton1"      << 1
                                           << "new|Alpha|Write";
    QTest::newRow("Pause, OK")             << "Pause"    << "SpeedButton1"      << 1 << "";
    QTest::newRow("Pause, Create task")    << "Pause"    << "CreateTaskButton"  << 1 << "";
    QTest::newRow("Pause, Cancel pause")   << "Pause"    << "CancelPauseButton" << 2 << "";
    QTest::newRow("Pause, Skip this time") << "Pause"    << "SkipTimeButton"    << 5 << "";
    QTest::newRow("Change, OK")            << "Change"   << "SpeedButton1"      << 2 << "";
    QTest::newRow("Change, Change")        << "Change"   << "CreateTaskButton"  << 1 << "";
    QTest::newRow("Change, Cancel")        << "Change"   << "CancelPauseButton" << 2 << "";
    // clang-format on
  }
  void ConfirmsByMode() {
    QFETCH(QString, mode);
    QFETCH(QString, via);
    QFETCH(int, result);
    QFETCH(QString, call);
    Harness h;
    TaskDialog dialog(h.Hooks());
    dialog.SetMode(mode);
    dialog.SetTaskText("Write");
    dialog.SetTimes(QTime(9, 0), QTime(10, 0));
    dialog.show();
    // A route that never sets a result leaves -1, which matches no expected value.
    dialog.setResult(-1);
    Press(via, dialog);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    // An empty call column means the hooks must not be called at all.
    QCOMPARE(h.calls, call.isEmpty() ? QStringList() : QStringList{call});
    // Project and task stay readable after the dialog closes, whatever route closed it.
    QCOMPARE(dialog.ProjectText(), QStringLiteral("Alpha"));
    QCOMPARE(dialog.TaskText(), QStringLiteral("Write"));
  }

  // Each closer gets a fresh Harness and dialog. singleShot with a zero delay runs inside the
  // modal loop that exec starts, so the close happens while the dialog is open and exec returns
  // its result.
  void EveryOtherCloseIsCancel() {
    const std::function<void(TaskDialog&)> closers[] = {
        [](TaskDialog& d) { KeyInTaskBox(d, Qt::Key_Escape); },
        [](TaskDialog& d) {  // in the project box
          testing::Activate(&d);
          // Backtab moves the focus from the task box to the project box, so this Escape is
          // pressed in the project box.
          KeyOnFocus(Qt::Key_Backtab);
          KeyOnFocus(Qt::Key_Escape);
        },
        [](TaskDialog& d) { d.close(); },
    };
    for (const auto& close : closers) {
      Harness h;
      TaskDialog dialog(h.Hooks());
      dialog.SetMode("Pause");
      QTimer::singleShot(0, &dialog, [&] { close(dialog); });
      QCOMPARE(dialog.exec(), 2);
      QVERIFY(h.calls.isEmpty());
    }
  }

  // Tabs, CR and LF are refused in either name in every mode, while "=" is refused only in project
  // names.
  void RefusesNamesThatBreakTheFiles_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("warning");
    const QString breaks = "Task and project names cannot hold tabs or line breaks.";
    // The project dialog's own words: the name would end at "=" in projects.lst.
    const QString equals =
        "A project name cannot hold \"=\": it separates the name from the rate in projects.lst.";
    // clang-format off
    QTest::newRow("tab in task, New")      << "New"      << "Alpha"   << "a\tb"  << "Return" << breaks;
    QTest::newRow("LF in project, Insert") << "Insert"   << "Al\npha" << "Write" << "Return" << breaks;
    QTest::newRow("CR in task, Add ToDo")  << "Add ToDo" << "Alpha"   << "a\rb"  << "SpeedButton1"
                                           << breaks;
    QTest::newRow("tab in project, Pause") << "Pause"    << "Al\tpha" << "Write"
                                           << "CreateTaskButton" << breaks;
    QTest::newRow("LF in task, Change")    << "Change"   << "Alpha"   << "a\nb"
                                           << "CreateTaskButton" << breaks;
    QTest::newRow("= in project, New")     << "New"      << "A=B"     << "Write" << "Return" << equals;
    QTest::newRow("= in project, Add ToDo") << "Add ToDo" << "="      << "Write" << "SpeedButton1"
                                            << equals;
    QTest::newRow("= in project, Insert")  << "Insert"   << "Rate=5"  << "Write" << "Return" << equals;
    // clang-format on
  }
  // The texts are set after show, so the list refill that runs on show cannot overwrite them.
  void RefusesNamesThatBreakTheFiles() {
    QFETCH(QString, mode);
    QFETCH(QString, project);
    QFETCH(QString, task);
    QFETCH(QString, via);
    QFETCH(QString, warning);
    Harness h;
    TaskDialog dialog(h.Hooks());
    dialog.SetMode(mode);
    dialog.SetTimes(QTime(9, 0), QTime(10, 0));
    dialog.show();
    dialog.SetProjectText(project);
    dialog.SetTaskText(task);
    Press(via, dialog);
    QVERIFY(dialog.isVisible());
    QVERIFY(h.calls.isEmpty());
    QCOMPARE(h.warnings, QStringList{warning});

    // Put right, the same action goes through; "=" in a task name harms no file.
    dialog.SetProjectText("Alpha");
    // Going through with the corrected names shows that the refusal left the dialog ready for a
    // second try.
    dialog.SetTaskText("Write = draft");
    Press(via, dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
  }

  // As the user meets it: the text typed into the focused field, Return or
  // the confirming button pressed; the dialog stays open on the field.
  void RefusesNamesTheStoresCannotKeep_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("field");  // "task" or "project"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("max_bytes");
    QTest::addColumn<QString>("warning");
    const auto tag = [](const char* element) {
      return QString(
                 "Task and project names cannot hold \"</%1\": the day log file ends a "
                 "field at \"</%1>\".")
          .arg(element);
    };
    const QString too_long =
        "Task and project names can hold at most 127 bytes with the storage target Notes or "
        "Combine; this one holds 200.";
    const QString long_name(200, 'n');
    // clang-format off
    QTest::newRow("New, task")          << "New"      << "task"    << "x</Name>y"    << 0 << tag("Name");
    QTest::newRow("New, project")       << "New"      << "project" << "P</Project>"  << 0 << tag("Project");
    QTest::newRow("Insert, task")       << "Insert"   << "task"    << "a</TaskId>"   << 0 << tag("TaskId");
    QTest::newRow("Pause, task")        << "Pause"    << "task"    << "</Rate>"      << 0 << tag("Rate");
    QTest::newRow("Pause, project")     << "Pause"    << "project" << "</TimeEnd>"   << 0 << tag("TimeEnd");
    QTest::newRow("Add ToDo, task")     << "Add ToDo" << "task"    << "</TaskInstance>" << 0
                                        << tag("TaskInstance");
    QTest::newRow("Change, task")       << "Change"   << "task"    << "z</Day>"      << 0 << tag("Day");
    QTest::newRow("Change, project")    << "Change"   << "project" << "</Name>"      << 0 << tag("Name");
    QTest::newRow("Combine, New")       << "New"      << "task"    << long_name      << 127 << too_long;
    QTest::newRow("Combine, Add ToDo")  << "Add ToDo" << "project" << long_name      << 127 << too_long;
    QTest::newRow("Combine, Change")    << "Change"   << "task"    << long_name      << 127 << too_long;
    // clang-format on
  }
  void RefusesNamesTheStoresCannotKeep() {
    QFETCH(QString, mode);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, max_bytes);
    QFETCH(QString, warning);
    Harness h;
    h.max_name_bytes = max_bytes;
    TaskDialog dialog(h.Hooks());
    dialog.SetMode(mode);
    dialog.SetTimes(QTime(9, 0), QTime(10, 0));
    ShowActive(dialog);
    auto* project = Child<QComboBox>(dialog, "ComboProject");
    auto* task = Child<QComboBox>(dialog, "Edit1");
    // The dialog must open with the focus in the task box for the key sequences below to reach the
    // right fields.
    QVERIFY(HasFocus(task));  // the dialog opens in the task box
    if (field == "project") {
      KeyOnFocus(Qt::Key_Backtab);
      QVERIFY(HasFocus(project));
      TypeIntoFocus(typed);
      KeyOnFocus(Qt::Key_Tab);  // back to the task box
      QVERIFY(HasFocus(task));
      // Typing a valid task means only the project field is wrong.
      TypeIntoFocus("Write");
    } else {
      TypeIntoFocus(typed);
    }
    // Return in the task box closes Change mode without confirming, so the Change button is
    // clicked instead.
    if (mode == "Change") {
      QTest::mouseClick(Child<QPushButton>(dialog, "CreateTaskButton"), Qt::LeftButton);
    } else {
      KeyOnFocus(Qt::Key_Return);
    }
    QVERIFY(dialog.isVisible());
    QVERIFY(h.calls.isEmpty());
    QCOMPARE(h.warnings, QStringList{warning});
    // After refusing, the dialog gives the focus back to the field that was refused and keeps its
    // text as typed.
    QVERIFY(HasFocus(field == "project" ? project : task));
    QCOMPARE(field == "project" ? dialog.ProjectText() : dialog.TaskText(), typed);
  }

  // Each mode gets a fresh Harness and dialog with a 127-byte limit. The typed task adds three
  // blanks to 127 letters, so it passes only if trimming happens before the length is checked.
  void TrimsTheNamesBeforeTheyAreKept() {
    for (const char* mode : {"New", "Insert", "Pause", "Add ToDo", "Change"}) {
      Harness h;
      h.max_name_bytes = 127;
      TaskDialog dialog(h.Hooks());
      dialog.SetMode(mode);
      dialog.SetTimes(QTime(9, 0), QTime(10, 0));
      ShowActive(dialog);
      // 127 bytes after trimming: the blanks do not count against the limit.
      const QString task = QString(127, 't');
      TypeIntoFocus("  " + task + " ");
      KeyOnFocus(Qt::Key_Backtab);
      // The non-breaking space counts as a blank too, so the project trims down to "Beta".
      TypeIntoFocus(" Beta\u00a0");
      if (QString(mode) == "Change") {
        QTest::mouseClick(Child<QPushButton>(dialog, "CreateTaskButton"), Qt::LeftButton);
      } else {
        QTest::mouseClick(Child<QPushButton>(dialog, "SpeedButton1"), Qt::LeftButton);
      }
      QVERIFY2(!dialog.isVisible(), mode);
      QCOMPARE(dialog.result(), 1);
      QVERIFY(h.warnings.isEmpty());
      QCOMPARE(dialog.ProjectText(), QStringLiteral("Beta"));
      QCOMPARE(dialog.TaskText(), task);
      // Only New and Insert call hooks. The other modes are checked through their result and the
      // trimmed texts alone.
      if (QString(mode) == "New") QCOMPARE(h.calls, QStringList{"new|Beta|" + task});
      if (QString(mode) == "Insert") {
        QCOMPARE(h.calls, QStringList{"insert|Beta|" + task + "|9:00:00|10:00:00"});
      }
    }
  }

  // A start of 10:00 with an end of 9:00 is refused in both modes that show times, and the dialog
  // stays open.
  void RefusesARecordThatEndsBeforeItStarts() {
    for (const char* mode : {"Insert", "Change"}) {
      Harness h;
      TaskDialog dialog(h.Hooks());
      dialog.SetMode(mode);
      dialog.SetTimes(QTime(10, 0), QTime(9, 0));
      dialog.show();
      Press(QString(mode) == "Insert" ? "Return" : "CreateTaskButton", dialog);
      QVERIFY2(dialog.isVisible(), mode);
      QVERIFY(h.calls.isEmpty());
      QCOMPARE(h.warnings, QStringList{"A record cannot end before it starts."});
    }
  }

  // Without a warn hook the dialog shows a modal message box, and Press does not return while that
  // box runs its own loop. The timer polls every 10 ms, records the box's text, accepts it, and
  // then stops.
  void RefusalShowsAWarningBox() {
    Harness h;
    TaskDialog dialog(h.Hooks(/*with_warn=*/false));
    dialog.SetMode("New");
    dialog.SetTaskText("a\tb");
    dialog.show();
    QString shown;
    QTimer closer;  // answers the box once it runs its own loop
    connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->text();
      box->accept();
      closer.stop();
    });
    closer.start(10);
    Press("Return", dialog);
    QCOMPARE(shown, QStringLiteral("Task and project names cannot hold tabs or line breaks."));
    QVERIFY(dialog.isVisible());
    QVERIFY(h.calls.isEmpty());
  }

  // Against a visible owner, the dialog is centred on the owner's frame; against a hidden owner,
  // it is centred on the available area of the owner's screen.
  void CentresOnAVisibleOwnerOnly() {
    QWidget owner;
    owner.setGeometry(40, 60, 500, 400);
    owner.show();
    {
      Harness h;
      TaskDialog dialog(h.Hooks(), &owner);
      dialog.show();
      QCOMPARE(dialog.frameGeometry().center(), owner.frameGeometry().center());
    }
    owner.hide();
    Harness h;
    TaskDialog dialog(h.Hooks(), &owner);
    dialog.SetMode("New");
    dialog.show();
    const QRect screen = owner.screen()->availableGeometry();
    QCOMPARE(dialog.frameGeometry().center(), screen.center());
    // Confirming from the tray leaves the hidden main window hidden.
    Press("Return", dialog);
    QCOMPARE(h.calls, QStringList{"new|Alpha|"});
    QVERIFY(!owner.isVisible());
  }

  // Mode names are matched case-sensitively, and a refused name leaves the previous mode in place.
  void UnknownModeIsRefused() {
    Harness h;
    TaskDialog dialog(h.Hooks());
    QVERIFY(dialog.SetMode("Insert"));
    QVERIFY(!dialog.SetMode("insert"));
    QCOMPARE(dialog.mode(), QStringLiteral("Insert"));
  }
};

}  // namespace ravell

// QTEST_MAIN creates the application object the widgets need; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(ravell::TaskDialogTest)
#include "taskdialog_test.moc"
