#pragma once

#include <QList>
#include <QString>

#include "common/messages.h"
#include "data/logtables.h"
#include "desktopopener.h"
#include "spreadsheet.h"
#include "valuetext.h"

namespace ravell {

// The choices of the "Data Export" page.
struct ExportOptions {
  bool all_records = false;  // else the records a grid shows
  bool totals = true;        // with the shown records: the totals grid, else the log grid
  bool insert_titles = true;
  bool spreadsheet = false;  // else a text file, or the calendar file
  bool calendar = false;     // the calendar file (not with a spreadsheet)
  QString excel_col = QStringLiteral("2");
  QString excel_row = QStringLiteral("2");
  bool use_template = false;
  QString template_path;
  bool tabulation = true;  // else the custom delimiter
  QString custom_delimiter = QStringLiteral("~");
  QString text_path;
  bool open_text = true;
  QString calendar_path;
};

// Which controls of the page "Data Export" can be used with the options
// chosen, so a control never offers a choice the export will ignore.
struct ExportEnabling {
  bool data_source = true;     // which grid's records: only for the shown records
  bool text_file = true;       // delimiter, file path and "open": only for a text file
  bool sheet = false;          // the sheet position and workbook: only for a spreadsheet
  bool template_file = false;  // the template's path: only with a template
  // The calendar file takes log records only, so not with "Totals".
  bool calendar_choice = false;
  bool calendar_file = false;  // the calendar file's path: only for a calendar file
};
ExportEnabling EnablingOf(const ExportOptions& options);

// What the export needs of the windows that show the tables.
class ExportViews {
 public:
  virtual ~ExportViews() = default;
  // The table the log grid shows: DisplayLog in the group view, LogRecords
  // in the day view.
  virtual RecordTable& LogGridTable() = 0;
  virtual QList<ExportColumn> LogGridColumns() = 0;
  virtual QList<ExportColumn> TotalsGridColumns() = 0;
  virtual bool DayView() = 0;
  // Shows the calendar's day again.
  virtual void LogCalendarClick() = 0;
  // Asks where to save a workbook, proposing a file named `name`; empty when
  // the user declined.
  virtual QString ChooseWorkbookFile(const QString& name) = 0;
};

// The exported sheet is named after its source.
inline constexpr char kLogRecordsSheet[] = "Log records";
inline constexpr char kTotalsSheet[] = "Totals";
// Money cells show two decimals.
inline constexpr char kMoneyFormat[] = "0.00";

inline constexpr char kNoSpreadsheetMessage[] =
    "Ravell have not found the MS Excel on you computer";
inline constexpr char kCalendarOfTotalsMessage[] =
    "A calendar file holds log records only: choose \"Log records\" or \"All log records\".";
inline constexpr char kNoTemplateMessage[] =
    "Ravell can not found template file.\n\rPlease, define the template file path";

// The export of the "Data Export" page, without its widgets.
class DataExport {
 public:
  DataExport(ReporterTables& tables, ExportViews& views, SpreadsheetAutomation& automation,
             DesktopOpener& opener, MessageBoxes& messages);

  // RunExportClick: exports as chosen; false when it stopped with a message.
  // The grids do not follow the walk, and "All log records" leaves the log
  // in the order and the day view it had, also after a failure.
  bool RunExport(const ExportOptions& options);

  // The spreadsheet export of a table's view with a grid's columns; throws
  // Error for what the spreadsheet application refused. Without a
  // spreadsheet program the workbook can be saved to a file instead.
  bool ExporttoMSExcel(const RecordTable& table, const QList<ExportColumn>& columns,
                       const ExportOptions& options);

 private:
  bool ExportCalendar(const RecordTable& table, const ExportOptions& options);
  bool ExportText(const RecordTable& table, const QList<ExportColumn>& columns,
                  const ExportOptions& options);
  bool CellNumber(const QString& text, const char* what, int most, int* number);

  ReporterTables& tables_;
  ExportViews& views_;
  SpreadsheetAutomation& automation_;
  DesktopOpener& opener_;
  MessageBoxes& messages_;
};

}  // namespace ravell
