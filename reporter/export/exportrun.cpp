/*
 * Runs the "Data Export" page's export. EnablingOf says which controls apply to the options.
 * RunExport picks the table and columns the options name, holds the grids still and, for all
 * records, the log's order and range, then hands off to the spreadsheet, calendar or text writer.
 * It shows any Error those writers throw as a message, and it restores the log and the controls
 * afterwards. The spreadsheet path checks the cell position, writes the whole block at once,
 * formats money columns and titles, then shows the application or saves the workbook to a file.
 */
#include "exportrun.h"

#include <QDir>
#include <QFileInfo>

#include "calendarexport.h"
#include "common/atomicfile.h"
#include "common/error.h"
#include "textexport.h"

namespace ravell {

// A spreadsheet outranks the calendar: with both on, only `sheet` is true. `calendar_choice` is
// false only for the shown records of the totals grid.
ExportEnabling EnablingOf(const ExportOptions& options) {
  ExportEnabling enabling;
  enabling.data_source = !options.all_records;
  const bool calendar = options.calendar && !options.spreadsheet;
  enabling.text_file = !options.spreadsheet && !calendar;
  enabling.sheet = options.spreadsheet;
  enabling.template_file = options.use_template;
  enabling.calendar_choice = options.all_records || !options.totals;
  enabling.calendar_file = calendar;
  return enabling;
}

namespace {

// The spreadsheet's sheet size.
constexpr int kMostRows = 1048576;
constexpr int kMostColumns = 16384;

}  // namespace

DataExport::DataExport(ReporterTables& tables, ExportViews& views,
                       SpreadsheetAutomation& automation, DesktopOpener& opener,
                       MessageBoxes& messages)
    : tables_(tables),
      views_(views),
      automation_(automation),
      opener_(opener),
      messages_(messages) {}

bool DataExport::RunExport(const ExportOptions& options) {
  const bool calendar = options.calendar && !options.spreadsheet;
  // Checked before any table is touched, so there is nothing to restore on this early return.
  if (calendar && !EnablingOf(options).calendar_choice) {
    messages_.Show(QString::fromLatin1(kCalendarOfTotalsMessage), QString(), MsgIcon::kWarning);
    return false;
  }
  RecordTable* table = nullptr;
  QList<ExportColumn> columns;
  if (options.all_records) {
    table = &tables_.log_records;
    columns = views_.LogGridColumns();
  } else if (options.totals) {
    table = &tables_.tasks_total;
    columns = views_.TotalsGridColumns();
  } else {
    table = &views_.LogGridTable();
    columns = views_.LogGridColumns();
  }

  // The grids stay where they are while the export walks the table.
  table->DisableControls();
  RecordTable& log = tables_.log_records;
  // Kept so the order set for the walk can be put back once the export ends, whatever its outcome.
  const QString log_order = log.order();
  if (options.all_records) {
    log.SetOrder(kByTimeStart);
    log.CancelRange();
  }
  bool done = false;
  // Only Error is caught here; `done` then stays false.
  try {
    if (options.spreadsheet) {
      done = ExporttoMSExcel(*table, columns, options);
    } else if (calendar) {
      done = ExportCalendar(*table, options);
    } else {
      done = ExportText(*table, columns, options);
    }
  } catch (const Error& error) {
    messages_.Show(error.message(), QString(), MsgIcon::kError);
  }
  if (options.all_records) {
    log.SetOrder(log_order);
    // The day view's range was cancelled above; showing the calendar's day applies it again.
    if (views_.DayView()) views_.LogCalendarClick();
  }
  table->EnableControls();
  return done;
}

bool DataExport::ExportCalendar(const RecordTable& table, const ExportOptions& options) {
  WriteFileAtomic(options.calendar_path, ComposeCalendarExport(table, QTimeZone::systemTimeZone(),
                                                               QDateTime::currentDateTimeUtc()));
  return true;
}

bool DataExport::ExportText(const RecordTable& table, const QList<ExportColumn>& columns,
                            const ExportOptions& options) {
  // Tabulation wins over the custom delimiter, even a non-empty one.
  const QString delimiter = options.tabulation ? QStringLiteral("\t") : options.custom_delimiter;
  WriteFileAtomic(options.text_path,
                  ComposeTextExport(table, columns, options.insert_titles, delimiter));
  // The file is already written, so a failed open only warns and the export still counts as done.
  if (options.open_text && !opener_.Open(options.text_path)) {
    messages_.Show(QStringLiteral("The text file %1 was written, but no program could open it.")
                       .arg(QDir::toNativeSeparators(options.text_path)),
                   QString(), MsgIcon::kWarning);
  }
  return true;
}

// Trims before parsing: " 3 " gives 3, while "0", "abc" or a value above `most` warns, naming the
// cell part and its bound.
bool DataExport::CellNumber(const QString& text, const char* what, int most, int* number) {
  bool ok = false;
  *number = text.trimmed().toInt(&ok);
  if (ok && *number >= 1 && *number <= most) return true;
  messages_.Show(QStringLiteral("The cell %1 must be a number from 1 to %2.")
                     .arg(QString::fromLatin1(what))
                     .arg(most),
                 QString(), MsgIcon::kWarning);
  return false;
}

bool DataExport::ExporttoMSExcel(const RecordTable& table, const QList<ExportColumn>& columns,
                                 const ExportOptions& options) {
  const QString prog_id = QString::fromLatin1(kSpreadsheetProgId);
  const bool registered = automation_.ClassFromProgId(prog_id);
  // Not fatal: the export goes on and, at the end, offers to save the workbook to a file instead.
  if (!registered) {
    messages_.Show(QString::fromLatin1(kNoSpreadsheetMessage), QString(), MsgIcon::kWarning);
  }
  int column = 0;
  int row = 0;
  // The column is checked first; the short-circuit shows at most one message.
  if (!CellNumber(options.excel_col, "column", kMostColumns, &column) ||
      !CellNumber(options.excel_row, "row", kMostRows, &row)) {
    return false;
  }
  const QString sheet_name =
      QString::fromLatin1(!options.all_records && options.totals ? kTotalsSheet : kLogRecordsSheet);
  const int records = table.Count();
  const int width = static_cast<int>(columns.size());

  std::unique_ptr<SpreadsheetApplication> application = automation_.CreateObject(prog_id);
  application->SetEnableEvents(false);
  SpreadsheetWorkbook* workbook = nullptr;
  if (options.use_template) {
    if (!QFileInfo(options.template_path).isFile()) {
      messages_.Show(QString::fromLatin1(kNoTemplateMessage), QString(), MsgIcon::kWarning);
      return false;
    }
    workbook = &application->WorkBooksAdd(options.template_path);
  } else {
    workbook = &application->WorkBooksAdd();
  }
  // The block has one title row (empty without titles) plus one per record. From row 2, column 2
  // with 10 records and 3 columns, it spans cells (2,2) to (12,4).
  const SheetValues block = BuildSheetBlock(table, columns, options.insert_titles);
  SpreadsheetWorksheet& sheet = workbook->WorkSheets(1);
  const SheetCell first = sheet.Cells(row, column);
  // The last cell lies past the sheet's end when the block does not fit;
  // the application says so.
  const SheetCell last = sheet.Cells(row + records, column + width - 1);
  const SheetRange block_range = sheet.Range(first, last);
  sheet.SetValue(block_range, block);

  // A template's sheet keeps its name: its formulas may refer to it.
  if (!options.use_template) sheet.SetName(sheet_name);
  // Counts visible columns only, since the block puts them from the left. Money formats start one
  // row below the title row.
  int visible = 0;
  for (const ExportColumn& grid_column : columns) {
    if (!grid_column.visible) continue;
    if (records > 0 && IsMoneyField(grid_column.field)) {
      const SheetCell top = sheet.Cells(row + 1, column + visible);
      const SheetCell bottom = sheet.Cells(row + records, column + visible);
      sheet.SetNumberFormat(sheet.Range(top, bottom), QString::fromLatin1(kMoneyFormat));
    }
    ++visible;
  }
  if (options.insert_titles && visible > 0) {
    const SheetCell last_title = sheet.Cells(row, column + visible - 1);
    sheet.SetBold(sheet.Range(first, last_title));
    // Rows 1 through the title row stay in view while the records scroll.
    sheet.FreezeRows(row);
  }
  sheet.AutoFit(block_range);

  // A shown application leaves saving to the user; otherwise a file is asked for, and declining
  // returns false.
  if (registered) {
    application->SetVisible(true);
    return true;
  }
  // With no program to show it, the workbook is not lost: it can go to a file.
  const QString path = views_.ChooseWorkbookFile(sheet_name + QStringLiteral(".xlsx"));
  if (path.isEmpty()) return false;
  workbook->SaveAs(path);
  return true;
}

}  // namespace ravell
