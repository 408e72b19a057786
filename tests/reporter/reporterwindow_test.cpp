// The reporter's windows: the progress window, the main window's frame and
// its filter, grouping and data tree panels.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

#include "../support/modal.h"
#include "../support/recordingmessages.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/timetext.h"
#include "shell/analysisviews.h"
#include "shell/collapsiblepanels.h"
#include "shell/mainwindow.h"
#include "shell/progresswindow.h"
#include "shell/reporterviews.h"
#include "shell/reportpage.h"
#include "shell/totalspage.h"
#include "widgets/afterpaint.h"

using ravell::CollapsiblePanels;
using ravell::PickerDialog;
using ravell::ProgressWindow;
using ravell::ReporterWindow;

namespace {

// One record to write, named by its day, project and name; the other fields are the same for every
// record.
struct DayRecord {
  QDate date;
  const char* project;
  const char* name;
};

// A program folder with one day log per day of the records.
void WriteDayLogs(const QString& folder, const QList<DayRecord>& records) {
  // Records are collected per date, so records of the same day end up in one file. QMap writes the
  // files in date order.
  QMap<QDate, QByteArray> files;
  int n = 0;
  for (const DayRecord& r : records) {
    ravell::DayLogRecord record;
    record.year = r.date.year();
    record.month = r.date.month();
    record.day = r.date.day();
    record.time_start = "9:00:00";
    record.time_end = "10:00:00";
    record.time_delta = "1:00:00";
    record.name = r.name;
    record.project = r.project;
    // The task id counts up across all records from 1, so each record gets its own id.
    record.task_id = QByteArray::number(++n);
    record.rate = 1000;
    // Records are appended in the tracker's day log form; each lasts 9:00 to 10:00 with rate 1000.
    files[r.date] += ravell::ComposeDayLogRecord(record, ravell::DayLogForm::kTracker);
  }
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    ravell::WriteFileAtomic(ravell::DayLogPath(folder, it.key()), it.value());
  }
}

// Answers the next modal picker: checks the named items (all others off)
// and presses OK, after handing over what it listed.
void AnswerPicker(const QStringList& check, QStringList* listed) {
  // The zero timer fires only once the next event loop runs, and that is the loop of the modal
  // picker opened by the caller's next click. The QVERIFY and QCOMPARE failures return from this
  // lambda only. The listed list must outlive the dialog.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Select projects"));
    QListWidget* list = dialog->CheckListBox1();
    listed->clear();
    for (int i = 0; i < list->count(); ++i) {
      *listed << list->item(i)->text();
      // Every item's check state is set, so items not named are unchecked whatever they were
      // before.
      list->item(i)->setCheckState(check.contains(list->item(i)->text()) ? Qt::Checked
                                                                         : Qt::Unchecked);
    }
    dialog->accept();
  });
}

template <typename T>
T* Find(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(QString::fromLatin1(name));
  // qFatal stops the whole run, so a renamed control fails here by name rather than with a null
  // pointer later.
  if (!found) qFatal("no control %s", name);
  return found;
}

}  // namespace

class ReporterWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void ProgressWindowStartsItsTimerOnceAndTracksSteps() {
    ProgressWindow progress;
    QCOMPARE(progress.windowTitle(), QStringLiteral("Initialization Ravell Reporter..."));
    QCOMPARE(progress.size(), QSize(314, 55));
    QCOMPARE(progress.step_text(), QStringLiteral("Consolidating days reports..."));
    QVERIFY(!progress.Timer1()->isActive());
    QSignalSpy fired(progress.Timer1(), &QTimer::timeout);
    progress.show();
    // The timer fires within a second of the first show.
    QVERIFY(fired.wait(1000));
    // Hiding and showing again must not restart the timer; after another 250 ms the count is still
    // 1.
    progress.hide();
    progress.show();
    QTest::qWait(250);
    QCOMPARE(fired.count(), 1);

    progress.SetStep(QStringLiteral("Translating XML to dataset..."));
    progress.SetRange(4);
    progress.SetPosition(3);
    QCOMPARE(progress.Position(), 3);
    // Positions past the range are clamped: 13 with a range of 4 gives 4.
    progress.SetPosition(13);
    QCOMPARE(progress.Position(), 4);
    // A new range puts the position back to 0.
    progress.SetRange(10);
    QCOMPARE(progress.Position(), 0);
  }

  // Start-up work that blocks the event loop waits for the window's paint,
  // but never for ever, and never runs twice or for a window that is gone.
  void WorkWaitsForThePaintButNotForEver() {
    QWidget shown;
    int after_paint = 0;
    // The 60 s limit is far longer than the wait below, so only the paint can run the call here.
    ravell::CallAfterNextPaint(
        &shown, [&] { ++after_paint; }, 60000);
    shown.show();
    QTRY_COMPARE_WITH_TIMEOUT(after_paint, 1, 5000);
    // A later repaint must not run the call a second time.
    shown.update();
    QTest::qWait(100);
    QCOMPARE(after_paint, 1);

    QWidget never_shown;
    int unpainted = 0;
    // The widget is never shown, so the 20 ms limit alone runs the call.
    ravell::CallAfterNextPaint(
        &never_shown, [&] { ++unpainted; }, 20);
    QTRY_COMPARE_WITH_TIMEOUT(unpainted, 1, 5000);

    int gone = 0;
    {
      QWidget closed;
      // The widget is destroyed before its 20 ms are up; the 100 ms wait shows the call is then
      // dropped.
      ravell::CallAfterNextPaint(
          &closed, [&] { ++gone; }, 20);
    }
    QTest::qWait(100);
    QCOMPARE(gone, 0);
  }

  void MainWindowFrame() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    QCOMPARE(window.windowTitle(), QStringLiteral("Ravell Reporter"));
    QCOMPARE(window.size(), QSize(715, 607));
    QCOMPARE(window.minimumSize(), QSize(650, 550));
    QCOMPARE(window.Label1()->text(), QStringLiteral("Today"));
    // The calendar starts on the real current date, not a fixed day.
    QCOMPARE(window.LogCalendar()->selectedDate(), QDate::currentDate());

    QTabWidget* pages = window.pages();
    QStringList visible;
    for (int i = 0; i < pages->count(); ++i) {
      // Hidden tabs are left out, so "Maket" exists as a page below but is not offered as a tab.
      if (pages->isTabVisible(i)) visible << pages->tabText(i);
    }
    QCOMPARE(visible, (QStringList{"View Totals", "View Log", "Create Report", "Data Export"}));
    QVERIFY(window.Page(QStringLiteral("Maket")) != nullptr);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TotalsPage"));
  }

  // Headers up to the open one on top, its content filling the space, the
  // rest at the bottom of the column.
  void PanelsStackAroundTheOpenContent() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CollapsiblePanels* panels = window.panels();
    QCOMPARE(panels->Header(0)->objectName(), QStringLiteral("Panel9"));
    QCOMPARE(panels->Header(1)->objectName(), QStringLiteral("Panel12"));
    QCOMPARE(panels->Header(2)->objectName(), QStringLiteral("Panel10"));
    QSignalSpy opening(panels, &CollapsiblePanels::Opening);

    struct Case {
      int click;
      int open;
      int headers_on_top;
    };
    // Each case gives the header clicked, the panel expected open and how many headers lie above
    // the open content. For example, {2, 2, 3} opens the last panel with all three headers above
    // it. The last case clicks the already open header.
    const Case cases[] = {{2, 2, 3}, {0, 0, 1}, {1, 1, 2}, {1, 1, 2}};
    for (const Case& c : cases) {
      QTest::mouseClick(panels->Header(c.click), Qt::LeftButton);
      QCOMPARE(panels->open_index(), c.open);
      // The layout is activated so the geometries read below reflect the new open panel.
      panels->layout()->activate();
      const QWidget* content = panels->Content(c.open);
      QVERIFY(content->isVisible());
      for (int h = 0; h < 3; ++h) {
        const bool on_top = panels->Header(h)->geometry().bottom() <= content->geometry().top();
        QCOMPARE(on_top, h < c.headers_on_top);
        // Headers below the content must sit within the bottom 120 px, room for three headers of
        // at most 40 px each.
        if (!on_top) QVERIFY(panels->Header(h)->geometry().bottom() >= panels->height() - 3 * 40);
      }
    }
    // The last click was on the open header: nothing happened.
    QCOMPARE(opening.count(), 3);
  }

  // The program builds the record dialog and the export and report pages
  // while the records load: they are there once InitForm1 returns.
  void PartsBuiltWithTheRecordsAreThereOnceTheyAre() {
    QTemporaryDir folder;
    WriteDayLogs(folder.path(), {{QDate(2004, 5, 12), "P", "A"}});
    ravell::testing::RecordingMessages messages;
    // With kWithRecords the record dialog, the export page and the report page are not built in
    // the constructor.
    ReporterWindow window{
        {QCoreApplication::applicationDirPath()}, nullptr, ReporterWindow::Parts::kWithRecords};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    QVERIFY(!window.Form3());
    QVERIFY(!window.export_page());
    QVERIFY(!window.findChild<ravell::ReportPage*>());
    ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    QVERIFY(window.Form3());
    QVERIFY(window.export_page());
    auto* report_page = window.findChild<ravell::ReportPage*>();
    QVERIFY(report_page);
    // The report page is built inside the "ReportPage" tab.
    QCOMPARE(report_page->parentWidget(), window.Page(QStringLiteral("ReportPage")));
    QVERIFY(messages.shown.isEmpty());
  }

  void StartUpShowsTheTreeOfAllRecords() {
    QTemporaryDir folder;
    // Two records fall on 12 May and one on 1 June, one hour each, so all records total 3:00:00.
    WriteDayLogs(folder.path(), {{QDate(2004, 5, 12), "P", "A"},
                                 {QDate(2004, 5, 12), "P", "B"},
                                 {QDate(2004, 6, 1), "Q", "A"}});
    ravell::testing::RecordingMessages messages;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    QVERIFY(messages.shown.isEmpty());

    // After start-up the data tree panel is the open one.
    QCOMPARE(window.panels()->open_index(), int(ReporterWindow::kTreePanel));
    QCOMPARE(window.Label1()->text(), QStringLiteral("All records"));
    QCOMPARE(window.Label2()->text(), QStringLiteral("3:00:00"));
    // The filter dates are set to the first and last record days.
    QCOMPARE(Find<QDateEdit>(&window, "FilterFrom")->date(), QDate(2004, 5, 12));
    QCOMPARE(Find<QDateEdit>(&window, "FilterTo")->date(), QDate(2004, 6, 1));
    QCOMPARE(window.StatusText(0), QString());
    // Period texts are broken with "\n\r", as the status panel text expects.
    QVERIFY(window.StatusText(1).startsWith(" Data for period from 5/12/04 to 6/1/04\n\r"));

    auto* tree = Find<QTreeView>(&window, "CustomLogTree");
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("All records"));
    // Selecting a node narrows the texts to its group.
    const QModelIndex year = tree->model()->index(0, 0, tree->currentIndex());
    const QModelIndex june = tree->model()->index(1, 0, year);
    tree->setCurrentIndex(june);
    QCOMPARE(window.Label1()->text(), QStringLiteral("All records: 2004: June"));
    QCOMPARE(window.Label2()->text(), QStringLiteral("1:00:00"));
    // June holds a single record.
    QCOMPARE(window.StatusText(0), QStringLiteral(" Number of records: 1"));

    // Expand all, Collapse all.
    Find<QAction>(&window, "ExpandAll1")->trigger();
    QVERIFY(tree->isExpanded(june));
    Find<QAction>(&window, "CollapseAll1")->trigger();
    QVERIFY(!tree->isExpanded(year));

    // Projects picker, then the task picker lists that project's tasks.
    Find<QCheckBox>(&window, "CheckerProjects")->click();
    QStringList listed;
    // The answer must be queued before Button2Click, which opens the picker modally and returns
    // only once the picker is closed.
    AnswerPicker({"Q"}, &listed);
    window.Button2Click();
    // The projects picker lists every project in the records.
    QCOMPARE(listed, (QStringList{"P", "Q"}));
    QCOMPARE(Find<QLineEdit>(&window, "FilterProjects")->text(), QStringLiteral("Q"));
    Find<QCheckBox>(&window, "CheckerTasks")->click();
    AnswerPicker({}, &listed);
    // With only project Q chosen, the task picker lists only Q's task "A". Checking nothing leaves
    // the filter text empty.
    window.Button3Click();
    QCOMPARE(listed, (QStringList{"A"}));
    QCOMPARE(Find<QLineEdit>(&window, "FilterTasks")->text(), QString());
    // Turning the tasks box off again leaves the query filtered by project Q alone.
    Find<QCheckBox>(&window, "CheckerTasks")->click();
    Find<QPushButton>(&window, "StartQueryButton")->click();
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("Filtered"));
    // Q has a single one-hour record.
    QCOMPARE(window.Label2()->text(), QStringLiteral("1:00:00"));

    // A filter that lets nothing through: every view shows the empty result.
    AnswerPicker({}, &listed);
    window.Button2Click();
    Find<QPushButton>(&window, "StartQueryButton")->click();
    QVERIFY(!tree->currentIndex().isValid());
    QCOMPARE(window.Label1()->text(), QStringLiteral("No records found"));
    QCOMPARE(window.Label2()->text(), QStringLiteral("0:00:00"));
    QCOMPARE(window.rate_label()->text(), QStringLiteral("0.00"));
    QCOMPARE(window.views()->totals()->DBGrid2()->model()->rowCount(), 0);
    QCOMPARE(window.StatusText(1).trimmed(), QString());
    // The empty result also clears the analysis scope text.
    QCOMPARE(window.analysis().GetDataScopeStr(), QString());
  }

  // Shown before its records are in, the window takes no click or key until
  // the start-up has them; then it does.
  void InputWaitsForTheRecords() {
    QTemporaryDir folder;
    WriteDayLogs(folder.path(), {{QDate(2004, 5, 12), "P", "A"}});
    ravell::testing::RecordingMessages messages;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    // The window is put in its loading state before it is shown, so the clicks and the key below
    // arrive while no records are in.
    window.ShowLoading();
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTabBar* tabs = window.pages()->tabBar();
    // Tab 1 is "View Log".
    const QPoint log_tab = tabs->tabRect(1).center();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, log_tab);
    QTest::mouseClick(Find<QPushButton>(&window, "StartQueryButton"), Qt::LeftButton);
    // Return goes to whatever has the focus, or to the window if nothing does.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window,
                    Qt::Key_Return);
    // The tab click was ignored: the window is still on page 0.
    QCOMPARE(window.pages()->currentIndex(), 0);
    QCOMPARE(window.Label1()->text(), QStringLiteral("Loading records..."));

    ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    QCOMPARE(window.Label1()->text(), QStringLiteral("All records"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, log_tab);
    QCOMPARE(window.pages()->currentIndex(), 1);
  }

  // Every control that takes the focus, on every page and under every
  // panel, has a name a screen reader can say: its accessible name, its
  // text or the text of its label.
  void EveryControlHasAName() {
    QTemporaryDir folder;
    WriteDayLogs(folder.path(), {{QDate(2004, 5, 12), "P", "A"}});
    ravell::testing::RecordingMessages messages;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTabWidget* pages = window.pages();
    QStringList unnamed;
    // Each of the 3 panels is opened in turn, and every visible page is shown under it, so
    // controls that only appear in one combination are checked too.
    for (int panel = 0; panel < 3; ++panel) {
      window.panels()->OpenPanel(panel);
      for (int page = 0; page < pages->count(); ++page) {
        if (!pages->isTabVisible(page)) continue;
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (QWidget* w : window.findChildren<QWidget*>()) {
          // Widgets with a focus proxy are skipped; the proxy is the one that takes the focus.
          if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
          QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
          if (accessible && !accessible->text(QAccessible::Name).trimmed().isEmpty()) continue;
          unnamed << QStringLiteral("%1 %2 on %3")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                              pages->tabText(page));
        }
      }
    }
    // The same control is met once per panel, so its entry can repeat.
    unnamed.removeDuplicates();
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join("; ")));
    // The calendar's arrows take no focus, but a screen reader still finds them.
    for (const char* arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
      QWidget* button = window.LogCalendar()->findChild<QWidget*>(arrow);
      QVERIFY(button);
      QVERIFY2(!QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty(),
               arrow);
    }
  }

  // Tab walks through every control of the window and comes round again;
  // neither grid keeps it.
  void TabGoesThroughEveryControl() {
    QTemporaryDir folder;
    WriteDayLogs(folder.path(), {{QDate(2004, 5, 12), "P", "A"}, {QDate(2004, 5, 12), "P", "B"}});
    ravell::testing::RecordingMessages messages;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    window.show();
    ravell::testing::Activate(&window);
    for (const char* page : {"TotalsPage", "LogPage"}) {
      window.pages()->setCurrentWidget(window.Page(page));
      QCoreApplication::processEvents();
      QList<QWidget*> expected;
      // The expected stops are the visible, enabled widgets that accept Tab and have no focus
      // proxy.
      for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
          expected << w;
        }
      }
      // The walk starts at the calendar and ends when the focus comes back to it.
      window.LogCalendar()->setFocus();
      QWidget* first = QApplication::focusWidget();
      QVERIFY(first);
      QList<QWidget*> visited{first};
      // The bound of twice the controls plus 5 ends the loop if the focus never returns.
      for (int i = 0; i < 2 * expected.size() + 5; ++i) {
        ravell::testing::KeyOnFocus(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first) break;
        // A control met twice means Tab is circling without the start.
        QVERIFY2(!visited.contains(now), qPrintable(now->objectName() + " twice on " + page));
        visited << now;
      }
      QCOMPARE(QApplication::focusWidget(), first);
      QStringList missed;
      for (QWidget* w : expected) {
        if (!visited.contains(w)) missed << w->metaObject()->className() + (" " + w->objectName());
      }
      QVERIFY2(missed.isEmpty(), qPrintable(QString(page) + ": " + missed.join(", ")));
      // The grid on the page shown must be one of the stops, whatever its focus policy.
      const char* grid = QByteArray(page) == "TotalsPage" ? "DBGrid2" : "DBGrid1";
      QVERIFY(visited.contains(Find<QWidget>(&window, grid)));
    }
  }

  // The status bar's first panel holds its usual texts whole; a longer text
  // is cut in the panel, never in its tool tip, and never widens the window.
  void StatusTextsFitOrShowWholeInTheirToolTip() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* panel = Find<QLabel>(&window, "StatusPanel0");
    // Texts of these lengths must fit the first panel whole, unclipped.
    for (const char* text : {" Number of records: 5820", " Number of records: 123456",
                             "1 unreadable record skipped", "98765 unreadable records skipped"}) {
      window.SetStatusTexts(QString::fromLatin1(text), QString());
      QVERIFY2(
          panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width(),
          text);
    }
    // The 40 'x' stand for a long project list, so the scope is far wider than its panel.
    const QString scope =
        QStringLiteral(" Data for period from 1/1/04 to 12/31/05\n\rand for project(s): ") +
        QString(40, 'x') +
        QStringLiteral("',\n\rData grouping order: Year, Month, Day, Project, Task");
    window.SetStatusTexts(scope + scope, scope);
    QCoreApplication::processEvents();
    // 715 is the window's default width, so the long texts did not widen it.
    QCOMPARE(window.width(), 715);
    // The tool tip holds the whole text, even where the panel cuts it.
    QCOMPARE(panel->toolTip(), scope + scope);
    QCOMPARE(Find<QLabel>(&window, "StatusPanel1")->toolTip(), scope);
  }

  void NoDayLogEndsTheStartUp() {
    QTemporaryDir folder;
    ravell::testing::RecordingMessages messages;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ProgressWindow progress;
    // A folder with no day log makes InitForm1 fail and show exactly one message.
    QVERIFY(!window.InitForm1(progress));
    QCOMPARE(messages.Texts(),
             QStringList{"Log records files not found. Please, strat at least one task before."});
  }

  // Each box enables its controls exactly while it is checked; the names
  // boxes empty their text when on and show "All ..." when off.
  void FilterCheckBoxRules() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    const struct {
      const char* checker;
      QStringList controls;
      const char* text;
      QString off_text;
    } cases[] = {
        {"CheckerFromTo", {"FilterFrom", "FilterTo"}, nullptr, {}},
        {"CheckerProjects", {"FilterProjects", "Button2"}, "FilterProjects", "All projects"},
        {"CheckerTasks", {"FilterTasks", "Button3"}, "FilterTasks", "All tasks"},
    };
    for (const auto& c : cases) {
      auto* checker = Find<QCheckBox>(&window, c.checker);
      // Off, on, off: the box is clicked only when its state differs, so each state is checked
      // whatever it was at the start.
      for (const bool on : {false, true, false}) {
        if (checker->isChecked() != on) checker->click();
        for (const QString& name : c.controls) {
          QWidget* control = window.findChild<QWidget*>(name);
          QCOMPARE(control->isEnabled(), on);
          // Its label follows it.
          for (QLabel* label : window.findChildren<QLabel*>()) {
            // Labels whose buddy is the control must be enabled and disabled with it.
            if (label->buddy() == control) QCOMPARE(label->isEnabled(), on);
          }
        }
        if (c.text) {
          QCOMPARE(Find<QLineEdit>(&window, c.text)->text(), on ? QString() : c.off_text);
        }
      }
    }
  }

  void GroupingOrderEditor() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.panels()->OpenPanel(ReporterWindow::kGroupingPanel);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* sort_tree = Find<QTreeWidget>(&window, "SortTree");
    const auto chain = [&] {
      QStringList texts;
      // The grouping order is a chain in which each level is the first child of the one above; the
      // walk follows it to the leaf.
      for (QTreeWidgetItem* item = sort_tree->topLevelItem(0); item;
           item = item->childCount() ? item->child(0) : nullptr) {
        // A collapsed node would show here.
        texts << (item->childCount() == 0 || item->isExpanded() ? item->text(0)
                                                                : QStringLiteral("+"));
      }
      return texts;
    };
    QCOMPARE(chain(), (QStringList{"Year", "Month", "Day", "Project", "Task"}));
    QCOMPARE(sort_tree->currentItem()->text(0), QStringLiteral("Year"));
    Find<QToolButton>(&window, "SortUp")->click();  // the top node: nothing
    QCOMPARE(chain(), (QStringList{"Year", "Month", "Day", "Project", "Task"}));
    // The current node moves down with its item, so Year stays current after trading places with
    // Month.
    Find<QToolButton>(&window, "SortDown")->click();
    QCOMPARE(chain(), (QStringList{"Month", "Year", "Day", "Project", "Task"}));
    QCOMPARE(sort_tree->currentItem()->text(0), QStringLiteral("Year"));
    // Although the top node is collapsed here, the chain comes back without "+", so the tree
    // expands it again.
    sort_tree->collapseItem(sort_tree->topLevelItem(0));
    QCOMPARE(chain(), (QStringList{"Month", "Year", "Day", "Project", "Task"}));

    // Dropping "Task" on "Month" moves it to the top.
    auto* chain_view = qobject_cast<ravell::SortTreeWidget*>(sort_tree);
    // The signal is emitted directly with the levels of the dropped node (4, Task) and the target
    // (0, Month), without a real drag.
    emit chain_view->NodeDropped(4, 0);
    QCOMPARE(chain(), (QStringList{"Task", "Month", "Year", "Day", "Project"}));

    Find<QRadioButton>(&window, "RadioDateShort")->click();
    // The short form puts one "Date" level where Year, Month and Day were.
    QCOMPARE(chain(), (QStringList{"Task", "Date", "Project"}));
    Find<QRadioButton>(&window, "RadioDateExpanded")->click();
    // The expanded form puts back Year, Month and Day, in that order, at the same place.
    QCOMPARE(chain(), (QStringList{"Task", "Year", "Month", "Day", "Project"}));
  }

  void EmptyTreeSaysNoRecordsFound() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.panels()->OpenPanel(ReporterWindow::kTreePanel);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* tree = Find<QTreeView>(&window, "CustomLogTree");
    // The empty tree is drawn into an image, and pixel (2, 2) is taken as the background colour.
    const QImage image = tree->viewport()->grab().toImage();
    const QColor background = image.pixelColor(2, 2);
    int inked = 0;
    // Pixels are counted in a box at (10, 10) the size of "No records found" in the tree's font.
    // More than 20 pixels off the background means some text was drawn there.
    for (int y = 10; y < 10 + tree->fontMetrics().height(); ++y) {
      for (int x = 10; x < 10 + tree->fontMetrics().horizontalAdvance("No records found"); ++x) {
        if (image.pixelColor(x, y) != background) ++inked;
      }
    }
    QVERIFY(inked > 20);
  }
};

QTEST_MAIN(ReporterWindowTest)
#include "reporterwindow_test.moc"
