// The "Data Export" page and the grids' "Copy" menus, driven through the main
// window.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../support/logrecord.h"
#include "../support/recordingmessages.h"
#include "../support/recordingspreadsheet.h"
#include "common/atomicfile.h"
#include "common/clock.h"
#include "shell/exportpage.h"
#include "shell/gridcopy.h"
#include "shell/logpage.h"
#include "shell/mainwindow.h"
#include "shell/reporterviews.h"
#include "shell/totalspage.h"

using namespace ravell;

namespace {

// A fixed "today" (a Wednesday in January 2004) that the manual clock reports, so the day view and
// every expected date string are the same on each run; one record is placed on the day before so
// "all records" differs from "today's records".
const QDate kToday(2004, 1, 7);

// Thin forwarder to the shared test helper; start, end and delta are "h:mm:ss" texts, and the rate
// is an integer whose exported value works out as rate/100 per hour times hours spent, e.g. 1250
// over 1:30:00 gives 12.50 × 1.5 = 18.75.
void AppendRecord(RecordTable& table, const QDate& date, const char* start, const char* end,
                  const char* delta, const char* project, const char* name, int rate) {
  ravell::testing::AppendLogRecord(table, date, start, end, delta, project, name, rate);
}

// Flattens a menu to its captions, with "-" for each separator, so a whole menu layout can be
// compared as one list.
QStringList Captions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* action : menu->actions()) {
    captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return captions;
}

// Returns the first action whose text matches exactly, or nullptr when no action has that caption.
QAction* Item(const QMenu* menu, const QString& caption) {
  for (QAction* action : menu->actions()) {
    if (action->text() == caption) return action;
  }
  return nullptr;
}

}  // namespace

// Each test slot builds its own Fixture, so no window, table or fake carries state from one test
// into the next.
class ExportPageTest : public QObject {
  Q_OBJECT

 private:
  // Wires one main window to a manual clock, three records and recording fakes, then shows kToday
  // in the day view, so the log grid starts with today's two rows.
  struct Fixture {
    Fixture() {
      clock.Set(kToday, QTime(12, 0));
      // Both tables get identical rows, so whichever one a view or export reads, it sees the same
      // three records.
      for (RecordTable* table : {&window.tables().log_records, &window.tables().display_log}) {
        AppendRecord(*table, kToday, "9:00:00", "10:30:00", "1:30:00", "Alpha", "Report", 1250);
        AppendRecord(*table, kToday, "11:00:00", "11:15:00", "0:15:00", "Beta", "Mail", 2000);
        AppendRecord(*table, kToday.addDays(-1), "8:00:00", "9:00:00", "1:00:00", "Alpha", "Plan",
                     1250);
      }
      // The clock is handed to the views before Bind and the calendar click, so the day filter is
      // computed against kToday rather than the real date.
      views = window.views();
      views->SetClock(&clock);
      window.LogCalendar()->setSelectedDate(kToday);
      views->Bind(window.tables());
      views->LogCalendarClick();
      page = window.export_page();
      // Default export paths are built inside the temporary folder, e.g. report.txt, rvrtempl.xlsx
      // and report.ics, so the tests never write outside it.
      page->SetProgramFolder(folder.path());
      // The opener, spreadsheet automation and message sink are fakes that only record what was
      // asked, so no program starts and no modal box blocks the run.
      page->SetOpener(&desktop);
      page->SetAutomation(&spreadsheet);
      window.SetMessages(&messages);
    }
    template <typename T>
    T* Find(const char* name) {
      T* widget = page->findChild<T*>(QString::fromLatin1(name));
      if (!widget) qFatal("no control %s", name);
      return widget;
    }

    // Declared before the window, so it is destroyed after the window and views that hold its
    // address.
    ManualClock clock;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    ReporterViews* views = nullptr;
    ExportPage* page = nullptr;
    // Deleted with its contents when the fixture goes out of scope.
    QTemporaryDir folder;
    testing::FakeDesktop desktop;
    testing::RecordingSpreadsheet spreadsheet;
    testing::RecordingMessages messages;
  };

 private slots:
  // The US English locale fixes formats such as "1/7/04" and "18.75" that the expected strings
  // depend on.
  void initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("TZ", "UTC");
  }

  void DefaultsAndEnablingRules() {
    Fixture f;
    // The export page is found inside the window's page named "ExportPage", i.e. the window embeds
    // the same object the fixture drives.
    QCOMPARE(f.window.Page("ExportPage")->findChild<ExportPage*>(), f.page);
    auto* tabs = f.Find<QTabWidget>("ExportTabs");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Scope"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Destination"));
    QCOMPARE(f.Find<QPushButton>("RunExport")->text(), QStringLiteral("Export"));

    const ExportOptions options = f.page->Options();
    QVERIFY(!options.all_records);
    QVERIFY(options.totals);
    QVERIFY(options.insert_titles);
    QVERIFY(!options.spreadsheet);
    QCOMPARE(options.excel_col, QStringLiteral("2"));
    QCOMPARE(options.excel_row, QStringLiteral("2"));
    QVERIFY(!options.use_template);
    QCOMPARE(options.template_path, f.folder.filePath("rvrtempl.xlsx"));
    QVERIFY(options.tabulation);
    QCOMPARE(options.custom_delimiter, QStringLiteral("~"));
    QCOMPARE(options.text_path, f.folder.filePath("report.txt"));
    QVERIFY(options.open_text);

    // Text file at start: the sheet box is off, the text controls on.
    auto* sheet = f.Find<QGroupBox>("ExcelSheet");
    auto* delimiter = f.Find<QGroupBox>("FieldsDelimeter");
    auto* text_path = f.Find<QLineEdit>("ExportTextFilePath");
    auto* text_open = f.Find<QCheckBox>("ExportTextOpen");
    auto* template_path = f.Find<QLineEdit>("ExcelTemplateFilePath");
    // With the text destination chosen at start, only the text-file controls are enabled.
    QVERIFY(!sheet->isEnabled());
    QVERIFY(delimiter->isEnabled() && text_path->isEnabled() && text_open->isEnabled());

    f.Find<QRadioButton>("ExportMSExcelRadio")->click();
    QVERIFY(sheet->isEnabled());
    QVERIFY(!delimiter->isEnabled() && !text_path->isEnabled() && !text_open->isEnabled());
    // The text-path browse button follows the text destination and is off while the sheet is
    // chosen.
    QVERIFY(!f.Find<QToolButton>("Button6")->isEnabled());
    QVERIFY(!template_path->isEnabled() && !f.Find<QToolButton>("Button1")->isEnabled());
    f.Find<QRadioButton>("RadioExcelTemplate")->click();
    QVERIFY(template_path->isEnabled() && f.Find<QToolButton>("Button1")->isEnabled());
    f.Find<QRadioButton>("RadioExcelNew")->click();
    QVERIFY(!template_path->isEnabled());
    f.Find<QRadioButton>("ExportTextRadio")->click();
    QVERIFY(!sheet->isEnabled() && delimiter->isEnabled());

    auto* source = f.Find<QGroupBox>("DataSource");
    f.Find<QRadioButton>("ExportAllRecords")->click();
    QVERIFY(!source->isEnabled());
    f.Find<QRadioButton>("ExportSelectedRecords")->click();
    QVERIFY(source->isEnabled());

    // The cell numbers take digits only.
    f.Find<QRadioButton>("ExportMSExcelRadio")->click();
    auto* column = f.Find<QLineEdit>("ExcelCol");
    column->clear();
    // The validator drops letters and "-", so typing "a1-b2" leaves only "12".
    QTest::keyClicks(column, "a1-b2");
    QCOMPARE(column->text(), QStringLiteral("12"));
  }

  void FileDialogsFillThePaths() {
    Fixture f;
    QString filters, suffix, directory;
    bool save = false;
    // The injected chooser receives the configured dialog instead of it being shown, records its
    // settings and returns the chosen path; an empty string stands for a cancel.
    f.page->SetFileChooser([&](QFileDialog& dialog) {
      filters = dialog.nameFilters().join(";;");
      suffix = dialog.defaultSuffix();
      directory = dialog.directory().absolutePath();
      save = dialog.acceptMode() == QFileDialog::AcceptSave;
      return QStringLiteral("/tmp/chosen.txt");
    });
    f.Find<QToolButton>("Button6")->click();
    QCOMPARE(filters, QStringLiteral("Text files (*.txt);;All files (*)"));
    QCOMPARE(suffix, QStringLiteral("txt"));
    QCOMPARE(directory, QDir(f.folder.path()).absolutePath());
    QVERIFY(save);
    QCOMPARE(f.page->Options().text_path, QStringLiteral("/tmp/chosen.txt"));

    f.Find<QRadioButton>("ExportMSExcelRadio")->click();
    f.Find<QRadioButton>("RadioExcelTemplate")->click();
    // The template dialog opens in open mode and offers only workbook files, without the "All
    // files" filter of the text dialog.
    f.Find<QToolButton>("Button1")->click();
    QCOMPARE(filters, QStringLiteral("Microsoft Excel files (*.xlsx)"));
    QVERIFY(!save);
    // A cancelled dialog keeps the path.
    f.page->SetFileChooser([](QFileDialog&) { return QString(); });
    f.Find<QToolButton>("Button1")->click();
    // The template path still holds the path returned by the earlier chooser, proving the cancel
    // left it unchanged.
    QCOMPARE(f.page->Options().template_path, QStringLiteral("/tmp/chosen.txt"));
  }

  void ExportButtonWritesWhatTheGridsShow() {
    Fixture f;
    f.Find<QPushButton>("RunExport")->click();
    const QString path = f.folder.filePath("report.txt");
    // The default scope is totals with titles and tab delimiters; the title row ends in an extra
    // tab, data rows do not, and lines end in CRLF. Alpha's 18.75 is 12.50 × 1.5 h, Beta's 5.00 is
    // 20.00 × 0.25 h.
    QCOMPARE(ReadWholeFile(path), QByteArray("Project\tTask\tSpent time\tRate\t\r\n"
                                             "Alpha\tReport\t1:30:00\t18.75\r\n"
                                             "Beta\tMail\t0:15:00\t5.00\r\n"));
    QCOMPARE(f.desktop.opened, QStringList{path});

    // Log-record scope writes date, start, end, spent, task, project and rate in that order, here
    // split by "~" and without a title row.
    f.Find<QRadioButton>("ExportScopeLogrecords")->click();
    f.Find<QCheckBox>("InsertTitles")->setChecked(false);
    f.Find<QRadioButton>("Custom")->click();
    f.Find<QPushButton>("RunExport")->click();
    QCOMPARE(ReadWholeFile(path),
             QByteArray("1/7/04~9:00:00~10:30:00~1:30:00~Report~Alpha~18.75\r\n"
                        "1/7/04~11:00:00~11:15:00~0:15:00~Mail~Beta~5.00\r\n"));

    // Every record, and the day view shows its day again.
    f.Find<QRadioButton>("ExportAllRecords")->click();
    f.Find<QPushButton>("RunExport")->click();
    // Three lines, one per record in the table, including yesterday's, with no title row.
    QCOMPARE(ReadWholeFile(path).count('\n'), 3);
    // After exporting everything the day grid and the log table are back to today's two records.
    QCOMPARE(f.views->log()->DBGrid1()->model()->rowCount(), 2);
    QCOMPARE(f.window.tables().log_records.Count(), 2);

    f.Find<QRadioButton>("ExportMSExcelRadio")->click();
    f.Find<QPushButton>("RunExport")->click();
    // Only the ninth recorded automation call is checked; value() yields an empty string when
    // fewer calls were made, so a short call list fails the comparison.
    QCOMPARE(f.spreadsheet.calls.value(8), QStringLiteral("Value(4x7)"));
    // None of the four exports above raised a message.
    QVERIFY(f.messages.shown.isEmpty());
  }

  // The calendar file takes log records only: its choice is off with
  // "Totals"; its path comes from a save dialog; the events land in the file.
  void CalendarFileOfTheLogRecords() {
    Fixture f;
    auto* calendar = f.Find<QRadioButton>("ExportCalendarRadio");
    auto* calendar_path = f.Find<QLineEdit>("ExportCalendarFilePath");
    auto* choose = f.Find<QToolButton>("ChooseCalendarFile");
    QVERIFY(!calendar->isEnabled());
    QVERIFY(!calendar_path->isEnabled() && !choose->isEnabled());
    // The calendar radio starts disabled because totals is the default scope, while its path
    // already defaults to report.ics in the folder.
    QCOMPARE(f.page->Options().calendar_path, f.folder.filePath("report.ics"));
    f.Find<QRadioButton>("ExportScopeLogrecords")->click();
    QVERIFY(calendar->isEnabled());
    calendar->click();
    QVERIFY(calendar_path->isEnabled() && choose->isEnabled());
    // Choosing the calendar also disables the text and sheet controls.
    QVERIFY(!f.Find<QLineEdit>("ExportTextFilePath")->isEnabled());
    QVERIFY(!f.Find<QGroupBox>("ExcelSheet")->isEnabled());

    QString filters, suffix;
    const QString chosen = f.folder.filePath("day.ics");
    f.page->SetFileChooser([&](QFileDialog& dialog) {
      filters = dialog.nameFilters().join(";;");
      suffix = dialog.defaultSuffix();
      return chosen;
    });
    choose->click();
    QCOMPARE(filters, QStringLiteral("Calendar files (*.ics);;All files (*)"));
    QCOMPARE(suffix, QStringLiteral("ics"));
    QCOMPARE(calendar_path->text(), chosen);

    f.Find<QPushButton>("RunExport")->click();
    // On failure the texts of any messages shown are printed with the assertion.
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.Texts().join("; ")));
    const QByteArray written = ReadWholeFile(chosen);
    // Two events, matching today's two records in the selected log scope; each event carries the
    // task as SUMMARY and the project as CATEGORIES.
    QCOMPARE(written.count("BEGIN:VEVENT"), 2);
    QVERIFY(written.contains("SUMMARY:Report\r\nCATEGORIES:Alpha\r\n"));
    // A calendar export does not ask the opener to open its file.
    QVERIFY(f.desktop.opened.isEmpty());

    // "Totals" again: the choice goes off, and an export refuses.
    f.Find<QRadioButton>("ExportScopeTotals")->click();
    QVERIFY(!calendar->isEnabled());
    // Removing the file first lets the last check prove that the refused export wrote nothing.
    QFile::remove(chosen);
    f.Find<QPushButton>("RunExport")->click();
    QCOMPARE(f.messages.Texts(), QStringList{QString::fromLatin1(kCalendarOfTotalsMessage)});
    QVERIFY(!QFile::exists(chosen));
  }

  // Without a program for workbooks the fixed message shows, then a save
  // dialog, so the export is not lost.
  void NoSpreadsheetProgramOffersToSaveTheWorkbook() {
    Fixture f;
    // The fake now reports that no program for workbooks is installed.
    f.spreadsheet.registered = false;
    QString dialog_name, filters, suffix, proposed;
    bool save = false;
    const QString chosen = f.folder.filePath("for the client.xlsx");
    f.page->SetFileChooser([&](QFileDialog& dialog) {
      dialog_name = dialog.objectName();
      filters = dialog.nameFilters().join(";;");
      suffix = dialog.defaultSuffix();
      save = dialog.acceptMode() == QFileDialog::AcceptSave;
      proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
      return chosen;
    });
    // The export runs from a key press on the focused button of the shown, active window, rather
    // than through a direct click().
    auto* pages = f.window.findChild<QTabWidget*>("PageControl1");
    pages->setCurrentWidget(f.window.Page("ExportPage"));
    f.window.show();
    QApplication::setActiveWindow(&f.window);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.Find<QRadioButton>("ExportMSExcelRadio")->click();
    f.Find<QPushButton>("RunExport")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

    QCOMPARE(f.messages.Texts(), QStringList{kNoSpreadsheetMessage});
    QCOMPARE(dialog_name, QStringLiteral("SaveWorkbookDialog"));
    QVERIFY(save);
    QCOMPARE(filters, QStringLiteral("Microsoft Excel files (*.xlsx)"));
    QCOMPARE(suffix, QStringLiteral("xlsx"));
    // The save dialog proposes "Totals.xlsx" while the scope is still the default totals.
    QCOMPARE(proposed, QStringLiteral("Totals.xlsx"));
    // The workbook is saved to the chosen path as the last automation step and is never made
    // visible.
    QCOMPARE(f.spreadsheet.calls.last(), "SaveAs(" + chosen + ")");
    QVERIFY(!f.spreadsheet.calls.contains("Visible(true)"));
  }

  void CopyMenusFollowTheVisibleColumns() {
    Fixture f;
    // The log grid's context menu has the "Copy" submenu as its first entry.
    QMenu* popup = f.views->log()->DBGridPopup();
    GridCopy* copy = f.window.copy();
    QCOMPARE(popup->objectName(), QStringLiteral("DBGridPopup"));
    QCOMPARE(popup->actions().value(0), copy->Copy1()->menuAction());
    // Emitting aboutToShow rebuilds the menus as opening them would, without a real popup.
    emit popup->aboutToShow();
    QVERIFY(copy->Copy1()->menuAction()->isEnabled());
    // After "Entire row" and a separator there is one item per visible log column, in grid order.
    QCOMPARE(Captions(copy->Copy1()),
             (QStringList{"Entire row", "-", "Date", "Start time", "End time", "Spent time", "Task",
                          "Project", "Rate"}));

    QClipboard* clipboard = QGuiApplication::clipboard();
    QTableView* log = f.views->log()->DBGrid1();
    log->setCurrentIndex(log->model()->index(0, 0));
    Item(copy->Copy1(), "Entire row")->trigger();
    // A whole-row copy joins every visible cell with tabs and ends in a tab.
    QCOMPARE(clipboard->text(),
             QStringLiteral("1/7/04\t9:00:00\t10:30:00\t1:30:00\tReport\tAlpha\t18.75\t"));
    log->setCurrentIndex(log->model()->index(1, 0));
    Item(copy->Copy1(), "Spent time")->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("0:15:00"));
    Item(copy->Copy1(), "Rate")->trigger();
    // Copying one cell gives the plain value "5", whereas the text export wrote "5.00".
    QCOMPARE(clipboard->text(), QStringLiteral("5"));

    // The totals menu lists the day view's columns, then the group view's.
    QMenu* totals_popup = copy->TotalsPopup();
    QCOMPARE(totals_popup->objectName(), QStringLiteral("TotalsPopup"));
    emit totals_popup->aboutToShow();
    QCOMPARE(Captions(copy->Copy2()),
             (QStringList{"Entire row", "-", "Project", "Task", "Spent time", "Rate"}));
    // A second rebuild leaves six actions, so the menu is refilled rather than appended to.
    emit totals_popup->aboutToShow();
    QCOMPARE(copy->Copy2()->actions().size(), 6);
    RecordTable& display = f.window.tables().display_log;
    display.SetOrder(kCustom);
    display.SetRange({2004}, {2004});
    // Grouping 2004 by month makes the group view show Month, Spent time and Rate, and the totals
    // menu lists those columns.
    f.views->ShowGroupView(1, {"Year", "Month", "Day", "Project", "Name"});
    emit totals_popup->aboutToShow();
    QCOMPARE(Captions(copy->Copy2()),
             (QStringList{"Entire row", "-", "Month", "Spent time", "Rate"}));
    Item(copy->Copy2(), "Spent time")->trigger();
    // All three records fall in January: 1:30:00 + 0:15:00 + 1:00:00 = 2:45:00.
    QCOMPARE(clipboard->text(), QStringLiteral("2:45:00"));
    Item(copy->Copy2(), "Entire row")->trigger();
    // 18.75 + 5.00 + 12.50 (1250 over one hour) = 36.25.
    QCOMPARE(clipboard->text(), QStringLiteral("January\t2:45:00\t36.25\t"));

    // An empty day: "Copy" of the log is off, every copy empties the clipboard.
    f.window.LogCalendar()->setSelectedDate(kToday.addDays(5));
    emit popup->aboutToShow();
    QVERIFY(!copy->Copy1()->menuAction()->isEnabled());
    emit totals_popup->aboutToShow();
    Item(copy->Copy2(), "Entire row")->trigger();
    QCOMPARE(clipboard->text(), QString());
    // Seeding "old" lets the check prove the copy cleared the clipboard rather than left it
    // untouched.
    clipboard->setText("old");
    // The handlers are called directly because the log's "Copy" entry is disabled on an empty day.
    copy->Row1Click();
    QCOMPARE(clipboard->text(), QString());
    clipboard->setText("old");
    copy->ColCopy1Click(Item(copy->Copy1(), "Task"));
    QCOMPARE(clipboard->text(), QString());
  }
};

// Generates main, which creates the application and runs initTestCase first, then each private
// slot in declaration order.
QTEST_MAIN(ExportPageTest)
#include "exportpage_test.moc"
