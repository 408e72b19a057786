// The data export: text file bytes, the spreadsheet calls, the .xlsx workbook
// read back, and the clipboard texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <map>
#include <pugixml.hpp>

#include "../support/logrecord.h"
#include "../support/recordingmessages.h"
#include "../support/recordingspreadsheet.h"
#include "common/atomicfile.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "data/logtables.h"
#include "export/calendarexport.h"
#include "export/clipboardcopy.h"
#include "export/exportrun.h"
#include "export/textexport.h"
#include "export/xlsxworkbook.h"

using namespace ravell;
using ravell::testing::FakeDesktop;
using ravell::testing::RecordingMessages;
using ravell::testing::RecordingSpreadsheet;

namespace {

// The fixture's day. Under the United States locale set in SetUp its dates print as 1/7/04, and
// the one record on the day before prints as 1/6/04.
const QDate kDay(2004, 1, 7);

// Takes task before project and passes them to the shared helper in the order it expects, so the
// calls below read task, then project.
void AppendLog(RecordTable& table, const QDate& date, const char* start, const char* end,
               const char* delta, const char* name, const char* project, int rate) {
  ravell::testing::AppendLogRecord(table, date, start, end, delta, project, name, rate);
}

// Appends one totals row with the fixed year, month and day of kDay. time is the clock text;
// time_text is the long form a group view shows, which may pass 24 hours.
void AppendTotal(RecordTable& totals, const char* project, const char* name, const char* time,
                 const char* time_text, double rate) {
  totals.Append();
  totals.SetValue("Year", 2004);
  totals.SetValue("Month", "January");
  totals.SetValue("Day", 7);
  totals.SetValue("Project", project);
  totals.SetValue("Name", name);
  totals.SetValue("RecordDate", kDay);
  totals.SetValue("TotalTime", time);
  totals.SetValue("TotalTimeS", time_text);
  totals.SetValue("Rate", rate);
  totals.Post();
}

// The seven log grid columns in display order, all visible. Text exports therefore have seven
// fields and the spreadsheet block seven columns, with Rate last.
QList<ExportColumn> LogColumns() {
  return {{"RecordDate", "Date"},  {"TimeStart", "Start time"},
          {"TimeEnd", "End time"}, {"TimeDelta", "Spent time"},
          {"Name", "Task"},        {"Project", "Project"},
          {"dRate", "Rate"}};
}

// The totals grid of a view that hides Day, Date and the long time text.
QList<ExportColumn> TotalsColumns() {
  // Nine columns, three of them hidden. The visible ones are Year, Month, Project, Task, Spent
  // time and Rate, so Rate is the sixth visible column.
  return {{"Year", "Year"},
          {"Month", "Month"},
          {"Day", "Day", false},
          {"Project", "Project"},
          {"Name", "Task"},
          {"RecordDate", "Date", false},
          {"TotalTime", "Spent time"},
          {"TotalTimeS", "Spent time", false},
          {"Rate", "Rate"}};
}

// Each test starts with three log records over two days, the log narrowed to kDay so its view
// holds two, and one totals row.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes the date format and the decimal point. A test that switches the locale is undone by
    // the next SetUp.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    RecordTable& log = tables.log_records;
    // Stored out of order: "All log records" sorts by day and start.
    AppendLog(log, kDay, "10:45:00", "11:00:00", "0:15:00", "Mail", "Beta", 2000);
    AppendLog(log, kDay, "9:00:00", "10:30:00", "1:30:00", "Report", "Alpha", 1250);
    // The day before kDay, so this record shows only when an export ignores the range. Rate 1250
    // hundredths over one hour earns 12.50.
    AppendLog(log, kDay.addDays(-1), "8:00:00", "9:00:00", "1:00:00", "Plan", "Alpha", 1250);
    log.SetOrder(kByTimeStart);
    log.SetRange({2004, 1, 7}, {2004, 1, 7});
    // 28.125 is 2.25 hours at 12.50. It prints as 28.13 where two decimals are shown and as 28.125
    // where the full value is kept.
    AppendTotal(tables.tasks_total, "Alpha", "Report", "2:15:00", "2:15:00", 28.125);
  }

  // The views as the day view of kDay shows them.
  class Views : public ExportViews {
   public:
    // Holds a reference, so the tables must outlive the views; the fixture declares tables before
    // views for that reason.
    explicit Views(ReporterTables& tables) : tables_(tables) {}
    RecordTable& LogGridTable() override { return tables_.log_records; }
    QList<ExportColumn> LogGridColumns() override { return LogColumns(); }
    QList<ExportColumn> TotalsGridColumns() override { return TotalsColumns(); }
    bool DayView() override { return day_view; }
    // Stands in for the user clicking the day in the calendar. It restores the day view's order
    // and single-day range, which is how an export that widened the range gives the grid back.
    void LogCalendarClick() override {
      ++calendar_clicks;
      tables_.log_records.SetOrder(kByTimeStart);
      tables_.log_records.SetRange({2004, 1, 7}, {2004, 1, 7});
    }
    // Records each proposed file name so tests can check it is built from the sheet name, then
    // returns the preset answer.
    QString ChooseWorkbookFile(const QString& name) override {
      proposed << name;
      return workbook_file;
    }
    bool day_view = true;
    int calendar_clicks = 0;
    QString workbook_file;  // the user's choice; empty: cancelled
    QStringList proposed;

   private:
    ReporterTables& tables_;
  };

  // Only the text path is set. The other fields keep their defaults, which the tests rely on:
  // totals as the source, titles inserted, tab delimiter and the text file opened afterwards.
  ExportOptions TextOptions() {
    ExportOptions options;
    options.text_path = dir.filePath("report.txt");
    return options;
  }
  // Reads back what the last text export wrote to the path from TextOptions.
  QByteArray Written() { return ReadWholeFile(dir.filePath("report.txt")); }
  // Builds a new DataExport per call over the fixture's shared members, so opened files and shown
  // messages pile up across calls until a test clears them.
  DataExport Export(SpreadsheetAutomation& automation) {
    return DataExport(tables, views, automation, desktop, messages);
  }

  ReporterTables tables;
  // Declared after tables because it binds to them on construction.
  Views views{tables};
  RecordingSpreadsheet spreadsheet;
  FakeDesktop desktop;
  RecordingMessages messages;
  QTemporaryDir dir;
};

TEST_F(ExportTest, TextFileLines) {
  // The title line ends with a delimiter before CRLF while record lines do not; with an empty
  // delimiter the fields simply run together.
  const QByteArray titles = "Date\tStart time\tEnd time\tSpent time\tTask\tProject\tRate\t\r\n";
  // Report comes first though stored second, because the log is ordered by start time. Its rate
  // 18.75 is 1.5 hours at 12.50.
  const QByteArray report = "1/7/04\t9:00:00\t10:30:00\t1:30:00\tReport\tAlpha\t18.75\r\n";
  // 0.25 hours at 20.00 gives 5.00, always written with two decimals.
  const QByteArray mail = "1/7/04\t10:45:00\t11:00:00\t0:15:00\tMail\tBeta\t5.00\r\n";
  struct Case {
    bool titles;
    QString delimiter;
    QByteArray expected;
  } cases[] = {
      {true, "\t", titles + report + mail},
      {false, "\t", report + mail},
      {true, "~",
       "Date~Start time~End time~Spent time~Task~Project~Rate~\r\n"
       "1/7/04~9:00:00~10:30:00~1:30:00~Report~Alpha~18.75\r\n"
       "1/7/04~10:45:00~11:00:00~0:15:00~Mail~Beta~5.00\r\n"},
      {true, "",
       "DateStart timeEnd timeSpent timeTaskProjectRate\r\n"
       "1/7/049:00:0010:30:001:30:00ReportAlpha18.75\r\n"
       "1/7/0410:45:0011:00:000:15:00MailBeta5.00\r\n"},
  };
  // The streamed text names the failing case, since all four cases share one assertion.
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeTextExport(tables.log_records, LogColumns(), c.titles, c.delimiter),
              c.expected)
        << "delimiter '" << c.delimiter.toStdString() << "' titles " << c.titles;
  }
}

TEST_F(ExportTest, TextOfTotalsWithHiddenColumnsAndOfAnEmptySource) {
  // Hidden columns are left out of both titles and values, and 28.125 is written with two decimals
  // as 28.13.
  EXPECT_EQ(ComposeTextExport(tables.tasks_total, TotalsColumns(), true, "\t"),
            "Year\tMonth\tProject\tTask\tSpent time\tRate\t\r\n"
            "2004\tJanuary\tAlpha\tReport\t2:15:00\t28.13\r\n");

  // An empty source still gives the title line when titles are asked for, and nothing at all when
  // they are not.
  tables.tasks_total.Clear();
  EXPECT_EQ(ComposeTextExport(tables.tasks_total, TotalsColumns(), true, "\t"),
            "Year\tMonth\tProject\tTask\tSpent time\tRate\t\r\n");
  EXPECT_EQ(ComposeTextExport(tables.tasks_total, TotalsColumns(), false, "\t"), "");
}

// RunExport picks the source and delimiter from the options, writes the file and hands it to the
// desktop only while open_text is on.
TEST_F(ExportTest, RunExportWritesTheChosenSourceAndOpensTheFile) {
  ExportOptions options = TextOptions();
  // With tabulation off the delimiter is the tilde, and with totals off the log grid is the
  // source.
  options.totals = false;
  options.tabulation = false;
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  EXPECT_EQ(Written(),
            "Date~Start time~End time~Spent time~Task~Project~Rate~\r\n"
            "1/7/04~9:00:00~10:30:00~1:30:00~Report~Alpha~18.75\r\n"
            "1/7/04~10:45:00~11:00:00~0:15:00~Mail~Beta~5.00\r\n");
  // open_text defaults to on, so the written file is opened exactly once.
  EXPECT_EQ(desktop.opened, QStringList{options.text_path});

  // Switching to totals replaces the file's contents, as the totals title line shows.
  options.totals = true;
  options.open_text = false;
  desktop.opened.clear();
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  EXPECT_THAT(Written().toStdString(), ::testing::StartsWith("Year~Month~Project~"));
  EXPECT_TRUE(desktop.opened.isEmpty());
  EXPECT_TRUE(messages.shown.isEmpty());
}

// Walking every record must leave the grid's order, its range and its enabled controls as they
// were.
TEST_F(ExportTest, AllLogRecordsIgnoresTheRangeAndRestoresTheViews) {
  RecordTable& log = tables.log_records;
  int announced = 0;
  // Counts the table's change notifications, to tell a walk that repaints the grid per record from
  // one final update.
  log.AddListener([&] { ++announced; });
  for (const bool day_view : {true, false}) {
    SCOPED_TRACE(day_view ? "day view" : "group view");
    views.day_view = day_view;
    views.calendar_clicks = 0;
    // In the group view the log is sorted by project, so the restore is checked against an order
    // other than start time.
    if (!day_view) log.SetOrder(kTasksByProject);
    announced = 0;
    const QString order = log.order();
    ExportOptions options = TextOptions();
    options.all_records = true;
    options.insert_titles = false;
    ASSERT_TRUE(Export(spreadsheet).RunExport(options));
    // All three records, the earlier day included, sorted by day and start whatever the grid's
    // order. insert_titles off leaves out the title line.
    EXPECT_EQ(Written(),
              "1/6/04\t8:00:00\t9:00:00\t1:00:00\tPlan\tAlpha\t12.50\r\n"
              "1/7/04\t9:00:00\t10:30:00\t1:30:00\tReport\tAlpha\t18.75\r\n"
              "1/7/04\t10:45:00\t11:00:00\t0:15:00\tMail\tBeta\t5.00\r\n");
    EXPECT_EQ(log.order(), order);
    // Only the day view is restored through the calendar click; the group view gets its order back
    // without one.
    EXPECT_EQ(views.calendar_clicks, day_view ? 1 : 0);
    EXPECT_FALSE(log.controls_disabled());
    // The grids saw one change at the end, not the walk.
    EXPECT_LE(announced, 1);
  }
}

TEST_F(ExportTest, FailedTextWriteIsReportedAndLeavesTheViewsUsable) {
  ExportOptions options = TextOptions();
  options.all_records = true;
  // A folder that does not exist, so the write fails.
  options.text_path = dir.filePath("missing/folder/report.txt");
  EXPECT_FALSE(Export(spreadsheet).RunExport(options));
  ASSERT_EQ(messages.shown.size(), 1);
  // The message names the path, so the user sees which file could not be written.
  EXPECT_TRUE(messages.shown[0].text.contains("missing/folder/report.txt"));
  EXPECT_TRUE(desktop.opened.isEmpty());
  EXPECT_FALSE(tables.log_records.controls_disabled());
  // Even after the failure the day view is restored through one calendar click, which leaves the
  // two records of kDay.
  EXPECT_EQ(views.calendar_clicks, 1);
  EXPECT_EQ(tables.log_records.Count(), 2);  // the day again
}

TEST_F(ExportTest, SpreadsheetCallsInOrder) {
  ExportOptions options;
  options.spreadsheet = true;
  options.totals = false;
  // Column and row come as text, as the user types them; the block starts at C5.
  options.excel_col = "3";
  options.excel_row = "5";
  // The block spans rows 5 to 7 (titles plus two records) and columns 3 to 9 (seven columns, 3 + 7
  // - 1). So the titles are row 5 and the money cells are rows 6 and 7 of column 9.
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  // The block, then its formatting: the money column, the titles, the widths.
  EXPECT_EQ(spreadsheet.calls, (QStringList{"ClassFromProgId(Excel.Application)",
                                            "CreateObject(Excel.Application)",
                                            "EnableEvents(false)",
                                            "WorkBooks.Add()",
                                            "WorkSheets(1)",
                                            "Cells(5,3)",
                                            "Cells(7,9)",
                                            "Range(5,3:7,9)",
                                            "Value(3x7)",
                                            "Name(Log records)",
                                            "Cells(6,9)",
                                            "Cells(7,9)",
                                            "Range(6,9:7,9)",
                                            "NumberFormat(6,9:7,9,0.00)",
                                            "Cells(5,9)",
                                            "Range(5,3:5,9)",
                                            "Bold(5,3:5,9)",
                                            "FreezeRows(5)",
                                            "AutoFit(5,3:7,9)",
                                            "Visible(true)"}));
  // Three rows of values were passed: the title row and the two records.
  ASSERT_EQ(spreadsheet.values.size(), 3);
  // Values row 1 is Report and index 3 its spent time, passed as a time value rather than text.
  EXPECT_EQ(spreadsheet.values[1][3], QVariant(QTime(1, 30)));

  // Totals without titles: their own sheet name, money in the grid's last
  // visible column, nothing bold or frozen.
  options.totals = true;
  // Without titles the block's first row stays empty, so the single totals row lands on row 6.
  options.insert_titles = false;
  spreadsheet.calls.clear();
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  // The first nine calls set up the workbook and write the values as before. Money goes to column
  // 8, the sixth visible totals column (3 + 6 - 1), while AutoFit covers all nine grid columns, 3
  // to 11, because hidden columns still take cells.
  EXPECT_EQ(spreadsheet.calls.mid(9),
            (QStringList{"Name(Totals)", "Cells(6,8)", "Cells(6,8)", "Range(6,8:6,8)",
                         "NumberFormat(6,8:6,8,0.00)", "AutoFit(5,3:6,11)", "Visible(true)"}));
  // Back to the log source with titles for the template run.
  options.totals = false;
  options.insert_titles = true;

  // A template that exists is handed to the application.
  const QString path = dir.filePath("rvrtempl.xlsx");
  // The blank workbook's bytes give an existing file to pass as the template.
  WriteFileAtomic(path, BlankWorkbook());
  options.use_template = true;
  options.template_path = path;
  spreadsheet.calls.clear();
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  // Index 3 is the workbook creation, now given the template path instead of no argument.
  EXPECT_EQ(spreadsheet.calls.value(3), QStringLiteral("WorkBooks.Add(%1)").arg(path));
  // A template's sheet keeps its name.
  EXPECT_FALSE(spreadsheet.calls.join(" ").contains("Name("));
  EXPECT_TRUE(messages.shown.isEmpty());
}

// With no program for the workbook the fixed message still shows; then the
// workbook can be saved to a file rather than lost.
TEST_F(ExportTest, NoSpreadsheetProgramOffersToSaveTheWorkbook) {
  // The fake reports no registered program; the export still creates the object, as the checks
  // below show.
  spreadsheet.registered = false;
  ExportOptions options;
  options.spreadsheet = true;
  views.workbook_file = dir.filePath("chosen.xlsx");
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  EXPECT_EQ(messages.Texts(), QStringList{kNoSpreadsheetMessage});
  // The proposed name is the sheet name plus .xlsx, here Totals because totals is the default
  // source.
  EXPECT_EQ(views.proposed, QStringList{"Totals.xlsx"});
  EXPECT_EQ(spreadsheet.calls.value(1), "CreateObject(Excel.Application)");
  // The workbook is saved to the chosen file and never made visible.
  EXPECT_EQ(spreadsheet.calls.last(), "SaveAs(" + views.workbook_file + ")");
  EXPECT_FALSE(spreadsheet.calls.contains("Visible(true)"));

  // Declined: nothing is saved or shown.
  spreadsheet.calls.clear();
  messages.shown.clear();
  // An empty choice stands for the user cancelling the file dialog.
  views.workbook_file.clear();
  options.totals = false;
  EXPECT_FALSE(Export(spreadsheet).RunExport(options));
  EXPECT_EQ(messages.Texts(), QStringList{kNoSpreadsheetMessage});
  // The block was built and fitted, but with no file chosen the run ends after AutoFit and reports
  // failure.
  EXPECT_EQ(views.proposed.last(), "Log records.xlsx");
  EXPECT_THAT(spreadsheet.calls.last().toStdString(), ::testing::StartsWith("AutoFit("));

  // A missing template is said before any file is asked for.
  messages.shown.clear();
  views.proposed.clear();
  options.use_template = true;
  // A path that is never created.
  options.template_path = dir.filePath("none.xlsx");
  EXPECT_FALSE(Export(spreadsheet).RunExport(options));
  // The template check comes after the no-program message and before the file dialog.
  EXPECT_EQ(messages.Texts(), (QStringList{kNoSpreadsheetMessage, kNoTemplateMessage}));
  EXPECT_TRUE(views.proposed.isEmpty());
}

TEST_F(ExportTest, SpreadsheetFailuresStopBeforeTheWorkbook) {
  // Each case gives the expected message and how many automation calls ran before the stop. A
  // missing template stops after the third call, EnableEvents; bad cell coordinates are refused
  // after the first.
  struct Case {
    const char* name;
    bool registered;
    QString column, row;
    bool use_template;
    QString message;
    qsizetype calls;  // made before the export stopped
  } cases[] = {
      {"missing template", true, "2", "2", true, kNoTemplateMessage, 3},
      {"empty column", true, "", "2", false, "The cell column must be a number from 1 to 16384.",
       1},
      {"row 0", true, "2", "0", false, "The cell row must be a number from 1 to 1048576.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spreadsheet.calls.clear();
    messages.shown.clear();
    // Every case keeps the program registered, so each failure comes from the options alone.
    spreadsheet.registered = c.registered;
    ExportOptions options;
    options.spreadsheet = true;
    options.excel_col = c.column;
    options.excel_row = c.row;
    options.use_template = c.use_template;
    // Only the case that turns on use_template reads this path.
    options.template_path = dir.filePath("none.xlsx");
    EXPECT_FALSE(Export(spreadsheet).RunExport(options));
    // The limits in the texts are a worksheet's column and row counts.
    EXPECT_EQ(messages.Texts(), QStringList{c.message});
    EXPECT_EQ(spreadsheet.calls.size(), c.calls) << spreadsheet.calls.join(", ").toStdString();
  }
}

// ---- the workbook read back

struct Workbook {
  // Every archive entry by name, kept as raw bytes so tests can compare parts byte for byte.
  std::map<std::string, QByteArray> parts;
  pugi::xml_document sheet;
  pugi::xml_document styles;
  pugi::xml_document workbook;

  // Reads the whole archive, then parses the first worksheet, the styles and the workbook part. A
  // missing part is read as an empty buffer, which leaves that document empty instead of throwing.
  explicit Workbook(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An unreadable file fails the test through this exception rather than through a null handle
    // later on.
    if (!archive) throw std::runtime_error("not a zip archive");
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
      zip_stat_t stat;
      zip_stat_index(archive, i, 0, &stat);
      // Sized from the directory entry, so one read fills it.
      QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
      zip_file_t* file = zip_fopen_index(archive, i, 0);
      zip_fread(file, bytes.data(), stat.size);
      zip_fclose(file);
      parts[stat.name] = bytes;
    }
    zip_close(archive);
    const QByteArray& sheet_bytes = parts["xl/worksheets/sheet1.xml"];
    sheet.load_buffer(sheet_bytes.constData(), sheet_bytes.size());
    const QByteArray& style_bytes = parts["xl/styles.xml"];
    styles.load_buffer(style_bytes.constData(), style_bytes.size());
    const QByteArray& workbook_bytes = parts["xl/workbook.xml"];
    workbook.load_buffer(workbook_bytes.constData(), workbook_bytes.size());
  }

  // The name of the first sheet listed in the workbook part; empty when there is none.
  std::string FirstSheetName() const {
    return workbook.child("workbook").child("sheets").child("sheet").attribute("name").value();
  }
  // Follows the cell's style index to its cellXfs entry, then its fontId to the font entry, and
  // checks for a b child. A cell without a style uses entry 0.
  bool Bold(const char* ref) const {
    const int font = Xf(ref).attribute("fontId").as_int(0);
    pugi::xml_node node = styles.child("styleSheet").child("fonts").first_child();
    for (int i = 0; i < font; ++i) node = node.next_sibling();
    return node.child("b");
  }
  // The width of a column by its letters; 0 when the sheet does not set it.
  double Width(const char* letters) const {
    int column = 0;
    // Reads the letters as base 26 with A as 1: "H" gives 8 and "AB" gives 1 * 26 + 2 = 28.
    for (const char* c = letters; *c; ++c) column = column * 26 + (*c - 'A' + 1);
    // The first col range that holds the column wins; ranges run from min to max inclusive.
    for (pugi::xml_node col : sheet.child("worksheet").child("cols").children("col")) {
      if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int()) {
        return col.attribute("width").as_double();
      }
    }
    return 0;
  }
  // The pane of the first sheet view, or a null node whose attributes read as empty.
  pugi::xml_node Pane() const {
    return sheet.child("worksheet").child("sheetViews").child("sheetView").child("pane");
  }

  pugi::xml_node Cell(const char* ref) const {
    // An XPath match on the r attribute anywhere in the sheet; the first match, or a null node.
    return sheet.select_node((std::string("//c[@r='") + ref + "']").c_str()).node();
  }
  // What a cell holds: "s:<text>", "n:<number>", "" when empty, "none" when absent.
  std::string Value(const char* ref) const {
    const pugi::xml_node cell = Cell(ref);
    if (!cell) return "none";
    // Only inline strings count as text. Any other cell with a v child reads as a number whatever
    // its type attribute says.
    if (std::string(cell.attribute("t").value()) == "inlineStr") {
      return std::string("s:") + cell.child("is").child("t").text().get();
    }
    if (cell.child("v")) return std::string("n:") + cell.child("v").text().get();
    // A cell element without children is a written but blank cell. Any other content, such as a
    // formula with no value, reads as "?".
    return cell.first_child() ? "?" : "";
  }
  // Returns the numFmtId of the cell's cellXfs entry. Among the built-in ids, 14 is the short
  // date, 21 the time, 2 the two-decimal number and 0 general.
  int NumberFormat(const char* ref) const {
    const int style = Cell(ref).attribute("s").as_int(0);
    pugi::xml_node xf = styles.child("styleSheet").child("cellXfs").first_child();
    for (int i = 0; i < style; ++i) xf = xf.next_sibling();
    return xf.attribute("numFmtId").as_int(0);
  }
  // The same walk as NumberFormat, returning the entry itself so tests can read its font and fill.
  pugi::xml_node Xf(const char* ref) const {
    const int style = Cell(ref).attribute("s").as_int(0);
    pugi::xml_node xf = styles.child("styleSheet").child("cellXfs").first_child();
    for (int i = 0; i < style; ++i) xf = xf.next_sibling();
    return xf;
  }
};

class XlsxExportTest : public ExportTest {
 protected:
  // The log grid at B3: titles on row 3, Report on row 4, Mail on row 5.
  ExportOptions SheetOptions() {
    ExportOptions options;
    options.spreadsheet = true;
    options.totals = false;
    options.excel_col = "2";
    options.excel_row = "3";
    return options;
  }
  // Runs the export with the real workbook; the one file it opened.
  QString Run(const ExportOptions& options) {
    // The second argument is the folder the workbook goes to, so each test's files land in out and
    // go away with it.
    XlsxAutomation automation(desktop, out.path());
    EXPECT_TRUE(Export(automation).RunExport(options)) << messages.Texts().join("; ").toStdString();
    EXPECT_EQ(automation.written().size(), 1);
    // Exactly the written file is opened; a second open or none fails here.
    EXPECT_EQ(desktop.opened, automation.written());
    // value(0) gives an empty path rather than crashing when nothing was written, so the checks
    // above report the failure.
    return automation.written().value(0);
  }
  QTemporaryDir out;
};

TEST_F(XlsxExportTest, BlankWorkbookHoldsTheBlockWithTypedCells) {
  const QString path = Run(SheetOptions());
  EXPECT_TRUE(path.endsWith(".xlsx"));
  EXPECT_EQ(QFileInfo(path).path(), out.path());
  const Workbook book(path);
  EXPECT_EQ(book.Value("B3"), "s:Date");
  EXPECT_EQ(book.Value("H3"), "s:Rate");
  // Column A lies left of the start column and is not written at all.
  EXPECT_EQ(book.Value("A3"), "none");
  EXPECT_EQ(book.Value("B4"), "n:37993");  // 2004-01-07
  EXPECT_EQ(book.NumberFormat("B4"), 14);
  // 9:00 is 9 / 24 = 0.375 of a day, the form spreadsheets keep times in.
  EXPECT_EQ(book.Value("C4"), "n:0.375");  // 9:00:00
  EXPECT_EQ(book.NumberFormat("C4"), 21);
  EXPECT_EQ(book.Value("F4"), "s:Report");
  EXPECT_EQ(book.Value("H4"), "n:18.75");
  EXPECT_EQ(book.Value("F5"), "s:Mail");
  // Row 6 is past kDay's two records; the earlier day's record is out of range.
  EXPECT_EQ(book.Value("B6"), "none");
  EXPECT_TRUE(messages.shown.isEmpty());
}

// Worth sending: money with two decimals, bold titles that stay in view,
// columns as wide as their texts, the sheet named after its content.
TEST_F(XlsxExportTest, BlankWorkbookIsFormattedForReading) {
  // A third record on kDay whose task name, 38 characters, is the longest text in column F.
  AppendLog(tables.log_records, kDay, "12:00:00", "12:30:00", "0:30:00",
            "Quarterly planning with the whole team", "Alpha", 1250);
  const Workbook book(Run(SheetOptions()));
  EXPECT_EQ(book.FirstSheetName(), "Log records");
  // H4 to H6 are the three rates; the title above them stays general.
  for (const char* ref : {"H4", "H5", "H6"}) EXPECT_EQ(book.NumberFormat(ref), 2) << ref;
  EXPECT_EQ(book.NumberFormat("H3"), 0);
  for (const char* ref : {"B3", "E3", "H3"}) EXPECT_TRUE(book.Bold(ref)) << ref;
  for (const char* ref : {"B4", "H4", "F6"}) EXPECT_FALSE(book.Bold(ref)) << ref;
  // Dates and times keep their formats beside the bold titles.
  EXPECT_EQ(book.NumberFormat("B4"), 14);
  EXPECT_EQ(book.NumberFormat("C4"), 21);

  const pugi::xml_node pane = book.Pane();
  // The split at row 3 keeps rows 1 to 3 in view, the title row last among them, and A4 is the
  // first cell that scrolls.
  EXPECT_EQ(pane.attribute("ySplit").as_int(), 3);
  EXPECT_STREQ(pane.attribute("topLeftCell").value(), "A4");
  EXPECT_STREQ(pane.attribute("state").value(), "frozen");

  // Each column at least as wide as its longest text, the long task widest.
  EXPECT_EQ(book.Width("A"), 0);
  struct Column {
    const char* letters;
    size_t longest;
  } columns[] = {{"B", 10}, {"C", 10}, {"D", 8}, {"E", 10}, {"F", 38}, {"G", 7}, {"H", 5}};
  // The bounds allow slack. For F, 38 characters, the width must lie between 39 and 38 * 1.1 + 4 =
  // 45.8.
  for (const Column& c : columns) {
    EXPECT_GE(book.Width(c.letters), c.longest + 1) << c.letters;
    EXPECT_LE(book.Width(c.letters), c.longest * 1.1 + 4) << c.letters;
  }

  // Totals: their own name; the rate is money there too.
  ExportOptions options = SheetOptions();
  options.totals = true;
  desktop.opened.clear();
  // Totals start at the same cell, and G, the sixth visible column from B, is Rate.
  const Workbook totals(Run(options));
  EXPECT_EQ(totals.FirstSheetName(), "Totals");
  // The full 28.125 is stored; only the format shows two decimals.
  EXPECT_EQ(totals.Value("G4"), "n:28.125");
  EXPECT_EQ(totals.NumberFormat("G4"), 2);
}

TEST_F(XlsxExportTest, ARawByteOfANameIsAReplacementInTheWorkbookAndItselfInTheTextFile) {
  // Adds a record whose task name FromFileText builds from a raw byte.
  ravell::testing::AppendLogRecord(tables.log_records, kDay, "12:00:00", "12:30:00", "0:30:00",
                                   "Beta", FromFileText("Caf\xE9"), 0);
  const Workbook book(Run(SheetOptions()));
  EXPECT_EQ(book.Value("F6"), "s:Caf\xEF\xBF\xBD");  // XML must be UTF-8
  // The text export writes the raw byte back unchanged.
  EXPECT_THAT(ComposeTextExport(tables.log_records, LogColumns(), false, "\t").toStdString(),
              ::testing::HasSubstr("\tCaf\xE9\tBeta\t"));
}

TEST_F(XlsxExportTest, EmptyTitleRowAndHiddenColumnsWriteEmptyCells) {
  ExportOptions options = SheetOptions();
  options.totals = true;
  options.insert_titles = false;
  // Totals at B3 with no titles.
  const Workbook book(Run(options));
  // Row 3 is written empty across the grid's nine columns.
  for (const char* ref : {"B3", "F3", "J3"}) EXPECT_EQ(book.Value(ref), "") << ref;
  // Year is a number cell, Month a text cell.
  EXPECT_EQ(book.Value("B4"), "n:2004");
  EXPECT_EQ(book.Value("C4"), "s:January");
  // 2:15:00 is 2.25 / 24 = 0.09375 of a day.
  EXPECT_EQ(book.Value("F4"), "n:0.09375");  // 2:15:00
  EXPECT_EQ(book.Value("G4"), "n:28.125");
  // The three hidden columns come after the visible ones and are written as empty cells. The block
  // is therefore nine columns wide, B to J, and K is untouched.
  for (const char* ref : {"H4", "I4", "J4"}) EXPECT_EQ(book.Value(ref), "") << ref;
  EXPECT_EQ(book.Value("K4"), "none");

  // An empty source is the one row of titles.
  tables.tasks_total.Clear();
  options.insert_titles = true;
  desktop.opened.clear();
  const Workbook empty(Run(options));
  EXPECT_EQ(empty.Value("B3"), "s:Year");
  EXPECT_EQ(empty.Value("G3"), "s:Rate");
  EXPECT_EQ(empty.Value("B4"), "none");
}

// A template with a styled cell inside the block, a formula beside it and a
// second sheet.
QByteArray TemplateWorkbook() {
  // Starts from the blank workbook's package and replaces its parts, so any part not set here,
  // such as the package relationships, comes from the blank workbook.
  XlsxPackage package = XlsxPackage::FromBytes(BlankWorkbook());
  package.SetPart(
      "xl/workbook.xml",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/>)"
      R"(<sheet name="Notes" sheetId="2" r:id="rId3"/></sheets></workbook>)");
  package.SetPart(
      "xl/_rels/workbook.xml.rels",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
      R"(</Relationships>)");
  package.SetPart("xl/worksheets/sheet1.xml",
                  R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                  R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                  R"(<dimension ref="A1:B4"/>)"
                  R"(<sheetViews><sheetView workbookViewId="0">)"
                  R"(<pane xSplit="1" topLeftCell="B1" activePane="topRight" state="frozen"/>)"
                  R"(</sheetView></sheetViews>)"
                  R"(<cols><col min="6" max="6" width="30" customWidth="1"/></cols><sheetData>)"
                  R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Monthly report</t></is></c></row>)"
                  R"(<row r="3" spans="2:2"><c r="B3" s="1"/></row>)"
                  R"(<row r="4"><c r="A4"><f>SUM(H4:H5)</f><v>0</v></c><c r="B4" s="1"/>)"
                  R"(<c r="H4" s="2"/></row>)"
                  R"(</sheetData></worksheet>)");
  package.SetPart("xl/worksheets/sheet2.xml",
                  R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                  R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                  R"(<sheetData><row r="1"><c r="A1"><v>42</v></c></row></sheetData></worksheet>)");
  package.SetPart(
      "xl/styles.xml",
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
      R"(<font><b/><sz val="14"/><name val="Calibri"/></font></fonts>)"
      R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
      R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
      R"(<borders count="1"><border/></borders>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
      R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
      R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
      R"(<xf numFmtId="7" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
      R"(</cellXfs>)"
      R"(</styleSheet>)");
  // The blank workbook's content types do not list a second sheet, so an Override for sheet2 is
  // put in before the closing tag to declare the new part.
  QByteArray types = package.Part("[Content_Types].xml");
  types.replace(
      "</Types>",
      R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)");
  package.SetPart("[Content_Types].xml", types);
  return package.ToBytes();
}

TEST_F(XlsxExportTest, TemplateCopyKeepsItsStylesSheetsAndFormulas) {
  const QString template_path = dir.filePath("rvrtempl.xlsx");
  const QByteArray template_bytes = TemplateWorkbook();
  WriteFileAtomic(template_path, template_bytes);
  // Kept to check that the export copies the untouched second sheet byte for byte.
  const QByteArray second_sheet =
      XlsxPackage::FromBytes(template_bytes).Part("xl/worksheets/sheet2.xml");
  ExportOptions options = SheetOptions();
  options.use_template = true;
  options.template_path = template_path;
  const Workbook book(Run(options));

  // The template file itself must not change; the export works on a copy.
  EXPECT_EQ(ReadWholeFile(template_path), template_bytes);
  EXPECT_EQ(book.parts.at("xl/worksheets/sheet2.xml"), second_sheet);
  EXPECT_EQ(book.Value("A1"), "s:Monthly report");
  EXPECT_EQ(std::string(book.Cell("A4").child("f").text().get()), "SUM(H4:H5)");
  // The bold title keeps its style; the bold date gets a bold date style.
  EXPECT_EQ(book.Value("B3"), "s:Date");
  // B3 already had style 1 with the bold font in the template, so it keeps that index.
  EXPECT_EQ(book.Cell("B3").attribute("s").as_int(), 1);
  EXPECT_EQ(book.Value("B4"), "n:37993");
  // B4 also had style 1. It gets an entry that joins that font with date format 14 rather than
  // losing either.
  EXPECT_EQ(book.Xf("B4").attribute("fontId").as_int(), 1);
  EXPECT_EQ(book.NumberFormat("B4"), 14);
  // Mail's rate, 0.25 hours at 20.00, stored as 5.
  EXPECT_EQ(book.Value("H5"), "n:5");
  EXPECT_TRUE(book.styles.select_node("//font/b"));
  // Rows and cells stay in order for the programs that read them.
  std::vector<int> rows;
  for (pugi::xml_node row : book.sheet.child("worksheet").child("sheetData").children("row")) {
    rows.push_back(row.attribute("r").as_int());
  }
  // Row 2 stays absent, and the new row 5 follows the template's rows.
  EXPECT_EQ(rows, (std::vector<int>{1, 3, 4, 5}));
  // In row 4 the template's formula cell A4 is followed by the written B4, so cells are merged in
  // column order.
  EXPECT_STREQ(book.Cell("A4").next_sibling().attribute("r").value(), "B4");
}

// What the template formatted itself stays as it is; the rest is formatted
// as in a blank workbook.
TEST_F(XlsxExportTest, TemplateFormatsWin) {
  const QString template_path = dir.filePath("rvrtempl.xlsx");
  WriteFileAtomic(template_path, TemplateWorkbook());
  ExportOptions options = SheetOptions();
  options.use_template = true;
  options.template_path = template_path;
  const Workbook book(Run(options));

  EXPECT_EQ(book.FirstSheetName(), "Data");
  EXPECT_EQ(book.NumberFormat("H4"), 7);  // the template's currency
  // H5 had no style in the template, so it gets the default money format 2.
  EXPECT_EQ(book.NumberFormat("H5"), 2);
  // The template's own width for F is kept instead of a fitted one.
  EXPECT_EQ(book.Width("F"), 30);
  EXPECT_GT(book.Width("G"), 0);
  // One col entry for each of the seven exported columns B to H, F's template entry counting as
  // one of them.
  EXPECT_EQ(book.sheet.select_nodes("//col").size(), 7u);
  // Columns stay in order, one entry each.
  int last = 0;
  // Each range starts after the previous one ends, so no two entries overlap.
  for (pugi::xml_node col : book.sheet.child("worksheet").child("cols").children("col")) {
    EXPECT_GT(col.attribute("min").as_int(), last);
    last = col.attribute("max").as_int();
  }
  // The template's column split stays, and no row split is added on top of it.
  EXPECT_EQ(book.Pane().attribute("xSplit").as_int(), 1);
  EXPECT_FALSE(book.Pane().attribute("ySplit"));
  // The template's title font stays; its other title cells become bold.
  EXPECT_EQ(book.Cell("B3").attribute("s").as_int(), 1);
  // C3 had no style in the template, so it is made bold like a title in a blank workbook.
  EXPECT_TRUE(book.Bold("C3"));
  // The elements in the order the format requires.
  std::vector<std::string> order;
  // The template's dimension element no longer appears after the export.
  for (pugi::xml_node node : book.sheet.child("worksheet").children()) order.push_back(node.name());
  EXPECT_EQ(order, (std::vector<std::string>{"sheetViews", "cols", "sheetData"}));
}

// The records and earnings are the user's: the workbooks go into a folder
// only they can open, with a name nobody can know in advance.
TEST_F(XlsxExportTest, WorkbooksGoToAPrivateFolderOfTheRun) {
  // Points TMPDIR at out for the test's length, so the private folders are made where the test can
  // look, and puts the variable back on exit.
  struct TemporaryFolder {
    explicit TemporaryFolder(const QString& path)
        : had(qEnvironmentVariableIsSet("TMPDIR")), old(qgetenv("TMPDIR")) {
      qputenv("TMPDIR", QFile::encodeName(path));
    }
    // An empty TMPDIR left behind would break the programs started later.
    ~TemporaryFolder() { had ? qputenv("TMPDIR", old) : qunsetenv("TMPDIR"); }
    bool had;
    QByteArray old;
  } tmpdir(out.path());
  // Keeps only the permission bits: 0700 lets the owner alone read, write and enter, and 0600 the
  // owner alone read and write.
  const auto mode = [](const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
  };
  QStringList folders;
  for (int run = 0; run < 2; ++run) {
    // No folder argument, so the folder is made under the temporary directory, TMPDIR here.
    XlsxAutomation automation(desktop);
    ASSERT_TRUE(Export(automation).RunExport(SheetOptions()));
    // Two runs of one automation share its folder and add a second file to it.
    ASSERT_TRUE(Export(automation).RunExport(SheetOptions()));
    ASSERT_EQ(automation.written().size(), 2);
    const QFileInfo folder(automation.folder());
    folders << folder.filePath();
    EXPECT_EQ(folder.dir(), QDir(out.path()));
    EXPECT_TRUE(folder.fileName().startsWith("ravell-export-")) << folder.fileName().toStdString();
    EXPECT_EQ(mode(folder.filePath()), 0700u);
    for (const QString& path : automation.written()) {
      EXPECT_EQ(QFileInfo(path).dir(), QDir(folder.filePath()));
      EXPECT_EQ(mode(path), 0600u);
    }
  }
  // Each automation makes its own folder under a new name.
  EXPECT_NE(folders[0], folders[1]);
}

TEST_F(XlsxExportTest, UnreadableTemplateOrNoProgramIsReported) {
  const QString path = dir.filePath("old.xlsx");
  // A file whose bytes are not a zip archive.
  WriteFileAtomic(path, "not a workbook");
  ExportOptions options = SheetOptions();
  options.use_template = true;
  options.template_path = path;
  XlsxAutomation automation(desktop, out.path());
  EXPECT_FALSE(Export(automation).RunExport(options));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains("not a valid spreadsheet file"));
  // Nothing is written when the template cannot be read.
  EXPECT_TRUE(automation.written().isEmpty());

  messages.shown.clear();
  // With no program and no file chosen (workbook_file stays empty), the run fails after the
  // message and leaves out empty.
  desktop.has_program = false;
  EXPECT_FALSE(Export(automation).RunExport(SheetOptions()));
  EXPECT_EQ(messages.Texts(), QStringList{kNoSpreadsheetMessage});
  EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(XlsxExportTest, WithoutAProgramTheWorkbookGoesToTheChosenFile) {
  desktop.has_program = false;
  views.workbook_file = dir.filePath("for the client.xlsx");
  XlsxAutomation automation(desktop, out.path());
  // The user picks a file, so the run succeeds though nothing is opened.
  ASSERT_TRUE(Export(automation).RunExport(SheetOptions()));
  EXPECT_EQ(messages.Texts(), QStringList{kNoSpreadsheetMessage});
  EXPECT_TRUE(desktop.opened.isEmpty());
  // The private folder gets no file; the workbook goes straight to the chosen path.
  EXPECT_TRUE(QDir(out.path()).isEmpty());
  const Workbook book(views.workbook_file);
  EXPECT_EQ(book.FirstSheetName(), "Log records");
  EXPECT_EQ(book.Value("F4"), "s:Report");
}

// A real spreadsheet program reads the workbook: converted to PDF without
// complaint. RAVELL_KEEP_EXPORT=<folder> keeps the workbook and the PDF there
// for a look.
TEST_F(XlsxExportTest, SpreadsheetProgramConvertsTheWorkbook) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  // Twelve extra records alternate two task names and cycle three projects, at rates from 1000 to
  // 3750 hundredths.
  for (int i = 0; i < 12; ++i) {
    AppendLog(tables.log_records, kDay, "13:00:00", "13:20:00", "0:20:00",
              i % 2 ? "Review of the quarterly figures" : "Call", i % 3 ? "Gamma" : "Alpha",
              1000 + 250 * i);
  }
  const QString workbook = Run(SheetOptions());
  QTemporaryDir profile;
  QProcess convert;
  convert.setProcessChannelMode(QProcess::MergedChannels);
  // A new profile folder keeps the conversion apart from the profile of any running instance.
  convert.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                          "--headless", "--convert-to", "pdf", "--outdir", out.path(), workbook});
  ASSERT_TRUE(convert.waitForFinished(240000)) << "soffice did not finish";
  const QByteArray output = convert.readAll();
  EXPECT_EQ(convert.exitCode(), 0) << output.toStdString();
  // The workbook was written to out, the same folder given as --outdir, so the PDF has the
  // workbook's base name beside it.
  const QString pdf =
      QFileInfo(workbook).path() + "/" + QFileInfo(workbook).completeBaseName() + ".pdf";
  ASSERT_TRUE(QFileInfo::exists(pdf)) << output.toStdString();
  // A PDF file starts with the %PDF signature.
  EXPECT_TRUE(ReadWholeFile(pdf).startsWith("%PDF")) << output.toStdString();
  const QString keep = qEnvironmentVariable("RAVELL_KEEP_EXPORT");
  if (!keep.isEmpty()) {
    QDir().mkpath(keep);
    for (const QString& path : {workbook, pdf}) {
      const QString copy = QDir(keep).filePath(QFileInfo(path).fileName());
      // QFile::copy does not overwrite, so an earlier copy is removed first.
      QFile::remove(copy);
      QFile::copy(path, copy);
    }
  }
}

// A damaged size field in the zip directory is refused before anything of
// that size is allocated.
TEST(XlsxPackageTest, PartSizeBeyondAnyTemplateIsRefused) {
  QByteArray zip = BlankWorkbook();
  // Finds the first central directory header by its signature.
  const qsizetype entry = zip.indexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GE(entry, 0);
  const char huge[] = {'\x00', '\x00', '\x00', '\x7f'};  // 2 GB, little-endian
  // Offset 24 in that header is the uncompressed size field, which is overwritten here.
  zip.replace(entry + 24, 4, huge, 4);
  // Parsing must throw Error; reaching the next line means the size was accepted.
  try {
    XlsxPackage::FromBytes(zip);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.message().contains("too large")) << e.message().toStdString();
  }
}

// ---- clipboard texts

TEST_F(ExportTest, CopyTextsOfTheLogGrid) {
  RecordTable& log = tables.log_records;
  // The first row in view order, Report, since the log is ordered by start time.
  const int report = log.ViewRecords()[0];
  // The row text ends with a tab after the last column.
  EXPECT_EQ(EntireRowText(log, report, LogColumns(), CopyGrid::kLog),
            "1/7/04\t9:00:00\t10:30:00\t1:30:00\tReport\tAlpha\t18.75\t");
  const auto column = [&](const char* title) {
    for (const ExportColumn& c : LogColumns()) {
      if (c.title == title) return ColumnText(log, report, c, CopyGrid::kLog);
    }
    return QString("<none>");
  };
  EXPECT_EQ(column("Spent time"), "1:30:00");
  EXPECT_EQ(column("Rate"), "18.75");
  EXPECT_EQ(column("Date"), "1/7/04");

  // 12.50 loses its trailing zero; the decimal separator is the locale's.
  const int plan = 2;  // stored third, earning 12.50
  // Index 6 is Rate. Record 2 is Plan, outside the day's range, so rows are addressed by stored
  // position, not view position. One hour at 12.50 copies as 12.5.
  EXPECT_EQ(ColumnText(log, plan, LogColumns()[6], CopyGrid::kLog), "12.5");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Under the German locale the same rate copies with a comma.
  EXPECT_EQ(ColumnText(log, report, LogColumns()[6], CopyGrid::kLog), "18,75");

  // Row -1, meaning no record, gives empty text.
  EXPECT_EQ(EntireRowText(log, -1, LogColumns(), CopyGrid::kLog), "");
  EXPECT_EQ(ColumnText(log, -1, LogColumns()[3], CopyGrid::kLog), "");
}

TEST_F(ExportTest, CopyTextsOfTheTotalsGrid) {
  RecordTable& totals = tables.tasks_total;
  // The second total, row 1; its long time text passes a day.
  AppendTotal(totals, "Beta", "Mail", "2:30:00", "26:30:00", 1234.5);
  // The group view's long time text instead of the time of day.
  QList<ExportColumn> columns = TotalsColumns();
  // Swaps which time column is visible, as the group view does.
  columns[6].visible = false;
  columns[7].visible = true;
  EXPECT_EQ(EntireRowText(totals, 1, columns, CopyGrid::kTotals),
            "2004\tJanuary\tBeta\tMail\t26:30:00\t1234.5\t");
  EXPECT_EQ(ColumnText(totals, 1, columns[7], CopyGrid::kTotals), "26:30:00");
  // A hidden column is still copied by its own field when asked for directly.
  EXPECT_EQ(ColumnText(totals, 1, columns[6], CopyGrid::kTotals), "2:30:00");
  // Row 0's rate copies in full as 28.125, unlike the text file's 28.13.
  EXPECT_EQ(ColumnText(totals, 0, columns[8], CopyGrid::kTotals), "28.125");
}

// The template installed with the programs takes the default export at B2:
// the titles get its title row style, the records below stay plain, and the
// sheet's title and frozen row stay.
TEST_F(XlsxExportTest, ShippedTemplateTakesTheDefaultExport) {
  ExportOptions options = SheetOptions();
  // Row 2 puts the titles at B2, under the template's title in B1.
  options.excel_row = "2";
  options.use_template = true;
  options.template_path = QStringLiteral(RAVELL_SHIPPED_TEMPLATE);
  // Read before and after the run to show the export leaves the shipped file unchanged.
  const QByteArray shipped = ReadWholeFile(options.template_path);
  const Workbook book(Run(options));

  EXPECT_EQ(ReadWholeFile(options.template_path), shipped);
  EXPECT_EQ(book.Value("B1"), "s:Ravell time records");
  EXPECT_EQ(book.Value("B2"), "s:Date");
  EXPECT_EQ(book.Value("H2"), "s:Rate");
  const pugi::xml_node title_xf = book.Xf("B2");
  // Font 2 and fill 2 are the template's title row style, kept for B2.
  EXPECT_EQ(title_xf.attribute("fontId").as_int(), 2);
  EXPECT_EQ(title_xf.attribute("fillId").as_int(), 2);
  EXPECT_EQ(book.Value("B3"), "n:37993");
  EXPECT_EQ(book.NumberFormat("B3"), 14);
  // Record cells keep font 0 and are not bold.
  EXPECT_EQ(book.Xf("F3").attribute("fontId").as_int(), 0);
  EXPECT_TRUE(book.sheet.select_node("//pane[@state='frozen']"));
  EXPECT_TRUE(messages.shown.isEmpty());
}

}  // namespace

// The calendar file: one event per log record, parsed back by a calendar
// library where one is installed.
class CalendarExportTest : public ExportTest {
 protected:
  void SetUp() override {
    // The base fixture's tables and views stay set up, and export runs use them; calendar is a
    // separate table used only by ComposeCalendarExport.
    ExportTest::SetUp();
    RecordTable& log = calendar.log_records;
    // A given record id becomes the UID. The summary holds a comma, a semicolon, a backslash and a
    // newline, each of which must be escaped on a calendar line.
    ravell::testing::AppendLogRecord(log, kDay, "9:00:00", "10:30:00", "1:30:00", "Alpha",
                                     "Call Ann, re: plan; draft\\v2\nthen mail", 1250,
                                     "20040107123456");
    // Past midnight, a long name that folds and a byte that is not UTF-8.
    ravell::testing::AppendLogRecord(
        log, kDay, "23:30:00", "0:15:00", "0:45:00", FromFileText("Caf\xc3\xa9 \xff Beta"),
        FromFileText("Reading the quarterly review of the caf\xc3\xa9 \xff budget, answer to "
                     "\xe2\x82\xac plans"),
        2000);
  }
  ReporterTables calendar;
};

TEST_F(CalendarExportTest, EventsOfTheRecords) {
  // A fixed stamp makes DTSTAMP predictable. QTimeZone(3600) is one hour ahead of UTC, so 9:00
  // local becomes 08:00Z, and the 0:15 end on the next local day becomes 23:15Z on January 7.
  const QByteArray written =
      ComposeCalendarExport(calendar.log_records, QTimeZone(3600),
                            QDateTime(QDate(2026, 12, 13), QTime(16, 5), QTimeZone::utc()));
  // Times in UTC (the zone is an hour east); the second record ends past
  // midnight and has no record id; the raw byte shows as U+FFFD; the
  // summary folds after 75 octets without cutting the euro sign's bytes.
  const QByteArray expected =
      "BEGIN:VCALENDAR\r\n"
      "VERSION:2.0\r\n"
      "PRODID:-//Ravell//Reporter//EN\r\n"
      "CALSCALE:GREGORIAN\r\n"
      "BEGIN:VEVENT\r\n"
      "UID:20040107123456@ravell\r\n"
      "DTSTAMP:20261213T160500Z\r\n"
      "DTSTART:20040107T080000Z\r\n"
      "DTEND:20040107T093000Z\r\n"
      "SUMMARY:Call Ann\\, re: plan\\; draft\\\\v2\\nthen mail\r\n"
      "CATEGORIES:Alpha\r\n"
      "DESCRIPTION:Spent time 1:30:00\\nEarnings 18.75\r\n"
      "END:VEVENT\r\n"
      "BEGIN:VEVENT\r\n"
      "UID:20040107-84600000-6054fe36c5ef6196@ravell\r\n"
      "DTSTAMP:20261213T160500Z\r\n"
      "DTSTART:20040107T223000Z\r\n"
      "DTEND:20040107T231500Z\r\n"
      "SUMMARY:Reading the quarterly review of the caf\xc3\xa9 \xef\xbf\xbd budget\\, answer to "
      "\r\n"
      " \xe2\x82\xac plans\r\n"
      "CATEGORIES:Caf\xc3\xa9 \xef\xbf\xbd Beta\r\n"
      "DESCRIPTION:Spent time 0:45:00\\nEarnings 15.00\r\n"
      "END:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  // Printing the written text helps compare it with the long expected block.
  EXPECT_EQ(written, expected) << written.toStdString();
}

// A calendar file holds log records: not offered, and refused, for "Totals".
TEST_F(CalendarExportTest, OnlyForLogRecords) {
  struct Case {
    // The calendar choice is offered unless totals is the source without all records. Once the
    // calendar is chosen, the text file and sheet choices are off in every case.
    bool all_records, totals, offered;
  } cases[] = {{false, true, false}, {false, false, true}, {true, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    ExportOptions options;
    options.all_records = c.all_records;
    options.totals = c.totals;
    EXPECT_EQ(EnablingOf(options).calendar_choice, c.offered) << c.all_records << c.totals;
    options.calendar = true;
    const ExportEnabling enabling = EnablingOf(options);
    EXPECT_TRUE(enabling.calendar_file);
    EXPECT_FALSE(enabling.text_file);
    EXPECT_FALSE(enabling.sheet);
  }

  ExportOptions options;
  options.calendar = true;
  options.calendar_path = dir.filePath("report.ics");
  // The defaults pick totals without all records, so the run refuses with the message and creates
  // no file.
  EXPECT_FALSE(Export(spreadsheet).RunExport(options));
  EXPECT_EQ(messages.Texts(), QStringList{QString::fromLatin1(kCalendarOfTotalsMessage)});
  EXPECT_FALSE(QFile::exists(options.calendar_path));

  options.all_records = true;
  ASSERT_TRUE(Export(spreadsheet).RunExport(options));
  const QByteArray written = ReadWholeFile(options.calendar_path);
  // Three events, because the run exports the fixture's three log records of both days, not the
  // two in calendar.
  EXPECT_EQ(written.count("BEGIN:VEVENT"), 3);
  // The calendar file is not opened afterwards.
  EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(CalendarExportTest, ACalendarLibraryReadsItBack) {
  // The system's python3 has the packaged library, another one may not.
  QString python3;
  // Tries the python3 on the PATH first, then the system one.
  for (const QString candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
    QProcess probe;
    probe.start(candidate, {"-c", "import icalendar"});
    // A normal exit with code 0 means the import worked.
    if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
        probe.exitCode() == 0) {
      python3 = candidate;
      break;
    }
  }
  if (python3.isEmpty()) GTEST_SKIP() << "python3 with icalendar is not installed";
  const QString path = dir.filePath("day.ics");
  WriteFileAtomic(
      path, ComposeCalendarExport(calendar.log_records, QTimeZone(3600),
                                  QDateTime(QDate(2026, 12, 13), QTime(16, 5), QTimeZone::utc())));
  // Prints each event as one line: fields joined by "|", categories by commas, and newlines inside
  // texts as "/", so the whole output compares as one string.
  const char* script = R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for e in cal.walk('VEVENT'):
    cats = e.get('categories')
    cats = cats.cats if hasattr(cats, 'cats') else cats
    print('|'.join([str(e['uid']), e['dtstart'].dt.isoformat(), e['dtend'].dt.isoformat(),
                    str(e['summary']), ','.join(str(c) for c in cats),
                    str(e['description'])]).replace('\n', '/'))
)";
  QProcess python;
  python.start(python3, {"-c", script, path});
  ASSERT_TRUE(python.waitForFinished(60000));
  // Standard error is shown when the script fails, such as on a parse error in the file.
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  // The texts come back as they went in, the times as the same instants.
  EXPECT_EQ(python.readAllStandardOutput().toStdString(),
            "20040107123456@ravell|2004-01-07T08:00:00+00:00|2004-01-07T09:30:00+00:00|"
            "Call Ann, re: plan; draft\\v2/then mail|Alpha|Spent time 1:30:00/Earnings 18.75\n"
            "20040107-84600000-6054fe36c5ef6196@ravell|2004-01-07T22:30:00+00:00|"
            "2004-01-07T23:15:00+00:00|Reading the quarterly review of the caf\xc3\xa9 "
            "\xef\xbf\xbd budget, answer to \xe2\x82\xac plans|Caf\xc3\xa9 \xef\xbf\xbd Beta|"
            "Spent time 0:45:00/Earnings 15.00\n");
}
