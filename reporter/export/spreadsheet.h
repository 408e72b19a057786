#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "data/recordtable.h"
#include "valuetext.h"

namespace ravell {

// The spreadsheet application's program identifier.
inline constexpr char kSpreadsheetProgId[] = "Excel.Application";

// Values of a block of cells, row index first. A value is empty (null), a
// text (QString), an integer, a floating-point number (double), a date
// (QDate) or a time of day (QTime).
using SheetValues = QList<QVariantList>;

struct SheetCell {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
};

struct SheetRange {
  SheetCell first;
  SheetCell last;
};

// The calls the export makes on a spreadsheet application, one for one with
// its automation object, so a recording fake can stand in for it.
class SpreadsheetWorksheet {
 public:
  virtual ~SpreadsheetWorksheet() = default;
  virtual SheetCell Cells(int row, int column) = 0;
  virtual SheetRange Range(const SheetCell& first, const SheetCell& last) = 0;
  // Range.Value := values, in one assignment.
  virtual void SetValue(const SheetRange& range, const SheetValues& values) = 0;
  // The formatting below leaves alone what a template set itself: a cell's
  // own number format or font, a column's own width, the sheet's own panes.
  // Worksheet.Name.
  virtual void SetName(const QString& name) = 0;
  // Range.NumberFormat := format, a format code such as "0.00".
  virtual void SetNumberFormat(const SheetRange& range, const QString& format) = 0;
  // Range.Font.Bold := true.
  virtual void SetBold(const SheetRange& range) = 0;
  // Range.Columns.AutoFit: the range's columns as wide as its cells' texts.
  virtual void AutoFit(const SheetRange& range) = 0;
  // FreezePanes under row `rows`: rows 1 to `rows` stay in view while the
  // rest scrolls.
  virtual void FreezeRows(int rows) = 0;
};

class SpreadsheetWorkbook {
 public:
  virtual ~SpreadsheetWorkbook() = default;
  virtual SpreadsheetWorksheet& WorkSheets(int index) = 0;  // 1-based
  // Workbook.SaveAs: writes the workbook to a file of the user's choice.
  virtual void SaveAs(const QString& path) = 0;
};

class SpreadsheetApplication {
 public:
  virtual ~SpreadsheetApplication() = default;
  virtual void SetEnableEvents(bool on) = 0;
  // A new workbook, blank or based on a template file.
  virtual SpreadsheetWorkbook& WorkBooksAdd() = 0;
  virtual SpreadsheetWorkbook& WorkBooksAdd(const QString& template_path) = 0;
  // Shows the application with its workbooks to the user.
  virtual void SetVisible(bool on) = 0;
};

// Class lookup by program identifier and creation of the object. The
// application's calls throw Error with its message when they fail. An object
// can be created also when the lookup failed: it cannot be shown then, but
// its workbooks can be saved to files.
class SpreadsheetAutomation {
 public:
  virtual ~SpreadsheetAutomation() = default;
  virtual bool ClassFromProgId(const QString& prog_id) = 0;
  virtual std::unique_ptr<SpreadsheetApplication> CreateObject(const QString& prog_id) = 0;
};

// A field's value in its own type for a cell; null when the record lacks it.
QVariant SheetValue(const RecordTable& table, int record, int field);

// The exported block: one row for the titles (empty without them), then one
// row per record of the table's view; as wide as the grid has columns, the
// visible columns' values from the left, the rest empty.
SheetValues BuildSheetBlock(const RecordTable& table, const QList<ExportColumn>& columns,
                            bool insert_titles);

}  // namespace ravell
