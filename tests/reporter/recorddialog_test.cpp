// The record dialog Form3 and the log grid's record commands in the window.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include "../support/logrecord.h"
#include "../support/modal.h"
#include "../support/recordingmessages.h"
#include "common/atomicfile.h"
#include "common/clock.h"
#include "common/daylogrecord.h"
#include "common/timetext.h"
#include "shell/logpage.h"
#include "shell/mainwindow.h"
#include "shell/progresswindow.h"
#include "shell/recorddialog.h"
#include "shell/reporterviews.h"

using namespace ravell;
using ravell::testing::KeyOnFocus;
using ravell::testing::RecordingMessages;
using ravell::testing::TypeIntoFocus;
using ravell::testing::WhenModal;

namespace {

// A fixed today for the manual clock, and a day one week before it that counts as a past day.
const QDate kToday(2004, 5, 10);
const QDate kPast(2004, 5, 3);

// Dialog input for a past record on Acme/Mail. tasks_of lists Call and Plan for Zed and nothing
// for any other project, so a project change refills the task box from it. The clock is what the
// dialog compares the date with to refuse today.
RecordDialogValues Values(const Clock* clock) {
  RecordDialogValues values;
  values.caption = "Change record";
  values.projects = {"Acme", "Zed"};
  values.project = "Acme";
  values.tasks = {"Logo", "Mail"};
  values.task = "Mail";
  values.rate = "12.50";
  values.date = kPast;
  values.start = QTime(9, 0);
  values.end = QTime(10, 0);
  values.delta = QTime(1, 0);
  values.tasks_of = [](const QString& project) {
    return project == "Zed" ? QStringList{"Call", "Plan"} : QStringList();
  };
  values.clock = clock;
  return values;
}

// Appends a one-hour Acme/Mail record with rate 1250 straight into the table, with no file behind
// it; the start is passed as both start and end.
void AppendRecord(RecordTable& table, const QDate& date, const char* start, const char* id) {
  ravell::testing::AppendLogRecord(table, date, start, start, "1:00:00", "Acme", "Mail", 1250, id);
}

// A day log of one record per start time, in the program folder.
void PutDay(const QString& folder, const QDate& date, const QList<const char*>& starts) {
  // Task ids here are the date as yyyyMMdd followed by a running number from 1, so the first
  // record of 3 May gets 200405031.
  QByteArray bytes;
  int n = 0;
  for (const char* start : starts) {
    DayLogRecord record{date.year(), date.month(), date.day(), start, start,
                        "1:00:00",   "Mail",       "Acme",     {},    1250};
    record.task_id = date.toString("yyyyMMdd").toLatin1() + QByteArray::number(++n);
    // The tracker's form, as the tracker itself would write the file.
    bytes += ComposeDayLogRecord(record, DayLogForm::kTracker);
  }
  WriteFileAtomic(DayLogPath(folder, date), bytes);
}

// The window marks days that have records with bold calendar text.
bool Bold(QCalendarWidget* calendar, const QDate& date) {
  return calendar->dateTextFormat(date).fontWeight() == QFont::Bold;
}

// Texts of one column for every row the grid's model holds, in model order.
QStringList Column(QTableView* grid, int column) {
  QStringList texts;
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    texts << grid->model()->index(row, column).data().toString();
  }
  return texts;
}

}  // namespace

class RecordDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // One fixed locale for the whole run, so the text the widgets format does not depend on the
  // machine.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  // For each expected caption, the label with that text must have the given input as its buddy; if
  // several labels share a text, the last one found decides.
  void EveryInputHasItsLabel() {
    RecordingMessages messages;
    RecordDialogForm form(messages);
    const QList<QPair<const char*, QWidget*>> expected = {
        {"From", form.TimeStart()},        {"To", form.TimeEnd()}, {"Delta:", form.TimeDelta()},
        {"Project:", form.ComboProject()}, {"Rate:", form.Rate()}, {"Task:", form.ComboTasks()},
        {"Date:", form.RecordDate()}};
    for (const auto& [text, input] : expected) {
      bool found = false;
      for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->text() == QLatin1String(text)) found = label->buddy() == input;
      }
      QVERIFY2(found, text);
    }
    // The object names are checked as they stand, since other code finds the dialog and its OK
    // button by them.
    QCOMPARE(form.objectName(), QStringLiteral("Form3"));
    QCOMPARE(form.ButOK()->objectName(), QStringLiteral("ButOK"));
    QCOMPARE(form.ButCancel()->text(), QStringLiteral("Cancel"));
  }

  void OkKeepsTheDialogOpenUntilTheInputPasses() {
    ManualClock clock;
    clock.Set(kToday, QTime(12, 0));
    RecordingMessages messages;
    RecordDialogForm form(messages);
    RecordDialogValues values = Values(&clock);
    QStringList steps;
    // WhenModal runs the script once the dialog is up, while Execute below blocks in its own loop;
    // every OK click inside happens during that one Execute.
    WhenModal([&](QWidget* modal) {
      QCOMPARE(modal, &form);
      QCOMPARE(form.windowTitle(), QStringLiteral("Change record"));
      QCOMPARE(form.ComboProject()->currentText(), QStringLiteral("Acme"));
      QCOMPARE(form.ComboTasks()->currentText(), QStringLiteral("Mail"));
      // Clicks OK and records whether the dialog is still open. When a field is given, focus must
      // have moved to the field that was refused.
      const auto ok = [&](QWidget* expected_focus) {
        QTest::mouseClick(form.ButOK(), Qt::LeftButton);
        steps << (form.isVisible() ? "open" : "closed");
        if (expected_focus) QCOMPARE(form.focusWidget(), expected_focus);
      };
      // A comma is not a decimal point for the rate, so the rate is refused first.
      form.Rate()->setText("12,5");
      ok(form.Rate());
      // An empty rate passes the rate check, but today's date is refused next, with focus on the
      // date.
      form.Rate()->clear();
      form.RecordDate()->setDate(kToday);
      ok(form.RecordDate());
      // The check wrote the empty rate back as 0.
      QCOMPARE(form.Rate()->text(), QStringLiteral("0"));
      // One day after kPast is still in the past, so an empty project is now the first thing
      // refused.
      form.RecordDate()->setDate(kPast.addDays(1));
      form.ComboProject()->setEditText("");
      ok(form.ComboProject());
      form.ComboProject()->setEditText("Zed");  // takes its first task
      // With project and rate valid, an empty task is the last field that can be refused.
      form.ComboTasks()->setEditText("");
      ok(form.ComboTasks());
      form.ComboTasks()->setEditText("Plan");
      // No focus is checked, since this click closes the dialog.
      ok(nullptr);
    });
    QVERIFY(form.Execute(values));
    // Four refusals keep the dialog open; only the fifth click closes it.
    QCOMPARE(steps, (QStringList{"open", "open", "open", "open", "closed"}));
    QCOMPARE(messages.Texts(),
             (QStringList{"Please type correct rate", "Please use the Ravell for today records",
                          "Please define the Project", "Please define the Task name"}));
    // Refusals are shown as warnings.
    QCOMPARE(messages.shown.value(0).icon, MsgIcon::kWarning);
    // Execute hands back the values as they stood when OK passed, the 0 rate included.
    QCOMPARE(values.project, QStringLiteral("Zed"));
    QCOMPARE(values.task, QStringLiteral("Plan"));
    QCOMPARE(values.rate, QStringLiteral("0"));
    QCOMPARE(values.date, kPast.addDays(1));

    // Cancel hands nothing back.
    RecordDialogValues untouched = Values(&clock);
    // Cancel closes the dialog, and Execute then returns false.
    WhenModal([&](QWidget*) { QTest::mouseClick(form.ButCancel(), Qt::LeftButton); });
    QVERIFY(!form.Execute(untouched));
  }

  // Typed as the user does: into the focused field, then Return.
  void NamesAreTrimmedAndTheDayLogsTagsRefused() {
    ManualClock clock;
    clock.Set(kToday, QTime(12, 0));
    RecordingMessages messages;
    RecordDialogForm form(messages);
    RecordDialogValues values = Values(&clock);
    QStringList steps;
    WhenModal([&](QWidget* modal) {
      // The dialog must be active for typed keys to reach its focused field.
      ravell::testing::Activate(modal);
      // An editable combo box hands focus to its line edit, so either one counts as focused.
      const auto focus_in = [](QComboBox* combo) {
        return QApplication::focusWidget() == combo ||
               QApplication::focusWidget() == combo->lineEdit();
      };
      QVERIFY(focus_in(form.ComboProject()));
      // A project holding the day log's closing tag is refused on Return, and focus stays on the
      // project.
      TypeIntoFocus("Acme</Project>");
      KeyOnFocus(Qt::Key_Return);
      steps << (form.isVisible() ? "open" : "closed");
      QVERIFY(focus_in(form.ComboProject()));
      // The project ends up as Zed, so this text replaces the refused one and is trimmed on the
      // next OK.
      TypeIntoFocus(" Zed ");
      KeyOnFocus(Qt::Key_Tab);  // the rate
      KeyOnFocus(Qt::Key_Tab);  // the task
      QVERIFY(focus_in(form.ComboTasks()));
      // The task is refused for the same reason, with its own tag named in the message.
      TypeIntoFocus("x</Name>y");
      KeyOnFocus(Qt::Key_Return);
      steps << (form.isVisible() ? "open" : "closed");
      QVERIFY(focus_in(form.ComboTasks()));
      QCOMPARE(form.ComboProject()->currentText(), QStringLiteral("Zed"));  // trimmed in place
      // Leading and trailing spaces are trimmed, so the task is handed back as Plan, and this
      // Return closes the dialog.
      TypeIntoFocus("  Plan ");
      KeyOnFocus(Qt::Key_Return);
    });
    QVERIFY(form.Execute(values));
    // Only the two refused Returns are recorded; the last Return closes the dialog inside the
    // script.
    QCOMPARE(steps, (QStringList{"open", "open"}));
    QCOMPARE(messages.Texts(),
             (QStringList{"Task and project names cannot hold \"</Project\": the day log file "
                          "ends a field at \"</Project>\".",
                          "Task and project names cannot hold \"</Name\": the day log file ends "
                          "a field at \"</Name>\"."}));
    QCOMPARE(values.project, QStringLiteral("Zed"));
    QCOMPARE(values.task, QStringLiteral("Plan"));
  }

  // Typed into the rate field as the user does, then Return: digits with at
  // most one point pass, anything else keeps the dialog open on the rate.
  void RateFieldTakesPlainNumbersOnly() {
    ManualClock clock;
    clock.Set(kToday, QTime(12, 0));
    RecordingMessages messages;
    RecordDialogForm form(messages);
    // Exponents, surrounding spaces, a sign and a comma are refused. A point at either end of the
    // digits is accepted.
    const struct {
      const char* typed;
      bool accepted;
    } cases[] = {{"1e3", false},  {" 12.5", false}, {"12.5 ", false}, {"-5", false},
                 {"12,5", false}, {"12.", true},    {".5", true},     {"12.5", true}};
    for (const auto& c : cases) {
      // Messages are cleared for each case, so each case checks only its own refusal.
      messages.shown.clear();
      RecordDialogValues values = Values(&clock);
      bool stayed_on_rate = false;
      WhenModal([&](QWidget* modal) {
        ravell::testing::Activate(modal);
        // The dialog opens with focus on the project; one Tab reaches the rate.
        KeyOnFocus(Qt::Key_Tab);  // from the project to the rate
        QCOMPARE(QApplication::focusWidget(), form.Rate());
        TypeIntoFocus(QString::fromLatin1(c.typed));
        KeyOnFocus(Qt::Key_Return);
        // An accepted rate closes the dialog, so there is nothing left to press.
        if (!form.isVisible()) return;
        stayed_on_rate = QApplication::focusWidget() == form.Rate();
        // A refused rate leaves the dialog open; Escape cancels it, so Execute returns false for
        // that case.
        KeyOnFocus(Qt::Key_Escape);
      });
      QCOMPARE(form.Execute(values), c.accepted);
      if (c.accepted) {
        // The accepted rate comes back as typed, so 12. stays 12. and is not normalised.
        QCOMPARE(values.rate, QString::fromLatin1(c.typed));
        QVERIFY2(messages.shown.isEmpty(), c.typed);
      } else {
        QVERIFY2(stayed_on_rate, c.typed);
        QCOMPARE(messages.Texts(), QStringList{"Please type correct rate"});
      }
    }
  }

  void TimesAndTasksFollowTheirFields() {
    RecordingMessages messages;
    RecordDialogForm form(messages);
    // Filled without a clock, since no OK is pressed and nothing is compared with today.
    form.Fill(Values(nullptr));
    // A new start keeps the one-hour delta and moves the end, wrapping past midnight: 23:30 plus
    // 1:00 gives 0:30.
    form.TimeStart()->setTime(QTime(23, 30));
    QCOMPARE(form.TimeEnd()->time(), QTime(0, 30));
    QCOMPARE(form.TimeDelta()->time(), QTime(1, 0));
    // A new end keeps the start and recomputes the delta across midnight: 23:30 to 1:00 is 1:30.
    form.TimeEnd()->setTime(QTime(1, 0));
    QCOMPARE(form.TimeDelta()->time(), QTime(1, 30));
    // A new delta keeps the start and moves the end: 23:30 plus 2:00 gives 1:30.
    form.TimeDelta()->setTime(QTime(2, 0));
    QCOMPARE(form.TimeEnd()->time(), QTime(1, 30));
    QCOMPARE(form.TimeStart()->time(), QTime(23, 30));

    // Choosing Zed fills the task box from tasks_of and selects its first task.
    form.ComboProject()->setCurrentIndex(1);  // "Zed", chosen from the list
    QCOMPARE(form.ComboTasks()->count(), 2);
    QCOMPARE(form.ComboTasks()->currentText(), QStringLiteral("Call"));
    // A project without tasks empties the task box and its text.
    form.ComboProject()->setEditText("New project");
    QCOMPARE(form.ComboTasks()->count(), 0);
    QCOMPARE(form.ComboTasks()->currentText(), QString());
  }

  void LogGridCommandsInTheWindow() {
    QTemporaryDir folder;
    ManualClock clock;
    clock.Set(kToday, QTime(12, 0));
    RecordingMessages messages;
    // The window is built on the application folder and then pointed at the temporary folder, so
    // any day file it writes lands there.
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ReporterViews* views = window.views();
    // One record on a past day and one on today, put into the log table directly.
    AppendRecord(window.tables().log_records, kPast, "9:00:00", "20040503000001");
    AppendRecord(window.tables().log_records, kToday, "9:00:00", "20040510000001");
    views->Bind(window.tables());
    views->SetClock(&clock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    LogPage* page = views->log();
    QMenu* popup = page->DBGridPopup();
    QCOMPARE(popup->objectName(), QStringLiteral("DBGridPopup"));
    // Emitting aboutToShow makes the page update its actions as it would before the menu opens.
    // The result is one digit per action, Edit, Insert and Delete, 1 when enabled.
    const auto enabled = [&] {
      emit popup->aboutToShow();
      return QString("%1%2%3")
          .arg(page->Edit1()->isEnabled())
          .arg(page->Insert1()->isEnabled())
          .arg(page->Delete1()->isEnabled());
    };
    // On a day with no records, only Insert is enabled.
    window.LogCalendar()->setSelectedDate(kToday.addDays(-1));  // a day without records
    QCOMPARE(enabled(), QStringLiteral("010"));
    // On today all three are enabled; the refusal for today comes only when a command is used.
    window.LogCalendar()->setSelectedDate(kToday);
    QCOMPARE(enabled(), QStringLiteral("111"));

    // A double click on today's record refuses without the dialog.
    QTableView* grid = page->DBGrid1();
    grid->selectRow(0);
    // A double click acts as the change command, and on today's record it is refused before the
    // dialog opens.
    emit grid->doubleClicked(grid->model()->index(0, 0));
    QCOMPARE(messages.Texts().value(0),
             QStringLiteral("You can not change today records from Rv Reporter.\rPlease use the "
                            "Ravell."));
    QVERIFY(!window.Form3()->isVisible());

    // A past record through the dialog: its day's file is written.
    window.LogCalendar()->setSelectedDate(kPast);
    grid->selectRow(0);
    // The script changes the task and presses OK, so Edit1 below writes the past day's file.
    WhenModal([&](QWidget*) {
      window.Form3()->ComboTasks()->setEditText("Changed");
      QTest::mouseClick(window.Form3()->ButOK(), Qt::LeftButton);
    });
    page->Edit1()->trigger();
    // The day file sits under Log/year/month with unpadded numbers, named year_month_day.tl.
    QFile file(folder.path() + "/Log/2004/5/2004_5_3.tl");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<Name>Changed</Name>"));
    // After the write the grid stays on the changed row, and column 4 shows the new name.
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->model()->index(0, 4).data().toString(), QStringLiteral("Changed"));
    // Only the refusal for today's record was shown; the past record's change passed silently.
    QCOMPARE(messages.shown.size(), 1);
  }

  // The dialog's lists are filled, and refilled as the project changes,
  // while the day view's grid behind it keeps its rows and its row.
  void GridStaysPutBehindTheDialog() {
    QTemporaryDir folder;
    ManualClock clock;
    clock.Set(kToday, QTime(12, 0));
    RecordingMessages messages;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ReporterViews* views = window.views();
    RecordTable& log = window.tables().log_records;
    AppendRecord(log, kPast, "9:00:00", "20040503000001");
    AppendRecord(log, kPast, "10:00:00", "20040503000002");
    AppendRecord(log, kPast, "11:00:00", "20040503000003");
    // A record forty days back gives the log a second project, Zed, with its one task Call; the
    // dialog's lists take it in even though the day shown does not hold it.
    ravell::testing::AppendLogRecord(log, kPast.addDays(-40), "8:00:00", "8:00:00", "1:00:00",
                                     "Zed", "Call", 0, "20040324000001");
    views->Bind(window.tables());
    views->SetClock(&clock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The log page is shown so that the grid is the one on screen.
    window.pages()->setCurrentWidget(window.Page("LogPage"));
    window.LogCalendar()->setSelectedDate(kPast);
    QTableView* grid = views->log()->DBGrid1();
    const QStringList starts = Column(grid, 1);
    QCOMPARE(starts, (QStringList{"9:00:00", "10:00:00", "11:00:00"}));

    for (QAction* command : {views->log()->Edit1(), views->log()->Insert1()}) {
      grid->selectRow(2);
      bool checked = false;
      WhenModal([&](QWidget*) {
        // Two projects: Acme from the day's records and Zed from the older record.
        QCOMPARE(window.Form3()->ComboProject()->count(), 2);
        window.Form3()->ComboProject()->setEditText("Zed");
        // Zed's only task is Call, so refilling the task box selects it.
        QCOMPARE(window.Form3()->ComboTasks()->currentText(), QStringLiteral("Call"));
        // While the dialog fills and refills its lists, the grid behind it keeps its rows and its
        // current row.
        QCOMPARE(Column(grid, 1), starts);
        QCOMPARE(grid->currentIndex().row(), 2);
        checked = true;
        // Cancel, so neither command writes anything and the loop can run both.
        QTest::mouseClick(window.Form3()->ButCancel(), Qt::LeftButton);
      });
      command->trigger();
      QVERIFY2(checked, qPrintable(command->text()));
      QCOMPARE(Column(grid, 1), starts);
      QCOMPARE(grid->currentIndex().row(), 2);
    }
    QVERIFY(messages.shown.isEmpty());
  }

  // From the first paint the month's days with records are bold; Insert on
  // a day without records fills it in, and the day turns bold.
  void EmptyDayIsFilledThroughTheWindow() {
    QTemporaryDir folder;
    // Two days in the shown month and one in the month before, which the May page of the calendar
    // also shows.
    PutDay(folder.path(), kPast, {"9:00:00", "10:00:00"});
    PutDay(folder.path(), QDate(2004, 5, 7), {"9:00:00"});
    PutDay(folder.path(), QDate(2004, 4, 30), {"9:00:00"});
    ManualClock clock;
    clock.Set(kToday, QTime(16, 30));
    RecordingMessages messages;
    // The window is built with the folder, clock and messages, so InitForm1 loads these files as a
    // start-up would.
    ReporterWindow window{{folder.path(), &clock, &messages}};
    ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCalendarWidget* calendar = window.LogCalendar();
    QCOMPARE(calendar->monthShown(), 5);
    for (const QDate& day : {kPast, QDate(2004, 5, 7), QDate(2004, 4, 30)})
      QVERIFY(Bold(calendar, day));
    const QDate forgotten(2004, 5, 4);
    // 4 May has no file, and today has none either, so neither is bold.
    QVERIFY(!Bold(calendar, forgotten));
    QVERIFY(!Bold(calendar, kToday));

    // The user picks the empty day and chooses Insert on the log grid.
    calendar->setSelectedDate(forgotten);
    window.pages()->setCurrentWidget(window.Page("LogPage"));
    LogPage* page = window.views()->log();
    QTableView* grid = page->DBGrid1();
    QCOMPARE(grid->model()->rowCount(), 0);
    emit page->DBGridPopup()->aboutToShow();
    QVERIFY(page->Insert1()->isEnabled());
    RecordDialogForm* form = window.Form3();
    // With no row to copy, the dialog offers the calendar's day, empty names, a 0.00 rate and the
    // clock's time as the start.
    WhenModal([&](QWidget* modal) {
      ravell::testing::Activate(modal);
      QCOMPARE(form->windowTitle(), QStringLiteral("Insert record"));
      QCOMPARE(form->RecordDate()->date(), forgotten);
      QCOMPARE(form->ComboProject()->currentText(), QString());
      QCOMPARE(form->ComboTasks()->currentText(), QString());
      QCOMPARE(form->Rate()->text(), QStringLiteral("0.00"));
      QCOMPARE(form->TimeStart()->time(), QTime(16, 30));
      // Focus starts on the project, and two Tabs reach the task, as in the other dialog tests.
      TypeIntoFocus("Acme");
      KeyOnFocus(Qt::Key_Tab);  // the rate
      KeyOnFocus(Qt::Key_Tab);  // the task
      TypeIntoFocus("Forgotten");
      KeyOnFocus(Qt::Key_Return);
    });
    page->Insert1()->trigger();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.Texts().join('|')));
    QFile file(folder.path() + "/Log/2004/5/2004_5_4.tl");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The new record is written in full, starting with the empty prolog, the unpadded date and the
    // clock's start.
    QVERIFY2(written.startsWith("<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>5</Month>"
                                "<Day>4</Day><TimeStart>16:30:00</TimeStart>"),
             written.constData());
    QVERIFY(written.contains("<Name>Forgotten</Name><Project>Acme</Project>"));
    // The offered rate of 0.00 is written as 0.
    QVERIFY(written.contains("<Rate>0</Rate>"));
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 4).data().toString(), QStringLiteral("Forgotten"));
    QVERIFY(Bold(calendar, forgotten));
    // The day's total shows the one-hour delta the dialog offered.
    QCOMPARE(window.Label2()->text(), QStringLiteral("1:00:00"));
  }
};

QTEST_MAIN(RecordDialogTest)
#include "recorddialog_test.moc"
