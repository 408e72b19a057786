/*
 * Test doubles for spreadsheet export. RecordingSpreadsheet appends one text line to calls for
 * each automation call. CreateObject hands out an Application that is the application, the
 * workbook and the worksheet at once, so every chained call logs into the same list in order. The
 * last values written are kept in values, and registered decides what ClassFromProgId reports.
 * FakeDesktop records each path passed to Open and answers from has_program and opens.
 */
#pragma once
// A spreadsheet application that records the calls made on it, and a desktop
// that opens nothing.

#include <QString>
#include <QStringList>
#include <memory>

#include "export/desktopopener.h"
#include "export/spreadsheet.h"

namespace ravell::testing {

class RecordingSpreadsheet : public SpreadsheetAutomation {
 public:
  bool ClassFromProgId(const QString& prog_id) override {
    calls << QStringLiteral("ClassFromProgId(%1)").arg(prog_id);
    return registered;
  }
  std::unique_ptr<SpreadsheetApplication> CreateObject(const QString& prog_id) override {
    calls << QStringLiteral("CreateObject(%1)").arg(prog_id);
    // The Application holds a reference to this recorder, so it must not outlive it.
    return std::make_unique<Application>(*this);
  }

  bool registered = true;
  QStringList calls;
  SheetValues values;  // the last Range.Value

 private:
  // With all three interfaces on one object, WorkBooksAdd and WorkSheets can return *this, so one
  // ordered log follows the code from application to sheet.
  class Application : public SpreadsheetApplication, SpreadsheetWorkbook, SpreadsheetWorksheet {
   public:
    explicit Application(RecordingSpreadsheet& log) : log_(log) {}
    void SetEnableEvents(bool on) override {
      log_.calls << QStringLiteral("EnableEvents(%1)").arg(on ? "true" : "false");
    }
    SpreadsheetWorkbook& WorkBooksAdd() override {
      log_.calls << QStringLiteral("WorkBooks.Add()");
      return *this;
    }
    SpreadsheetWorkbook& WorkBooksAdd(const QString& path) override {
      log_.calls << QStringLiteral("WorkBooks.Add(%1)").arg(path);
      return *this;
    }
    void SetVisible(bool on) override {
      log_.calls << QStringLiteral("Visible(%1)").arg(on ? "true" : "false");
    }
    SpreadsheetWorksheet& WorkSheets(int index) override {
      log_.calls << QStringLiteral("WorkSheets(%1)").arg(index);
      return *this;
    }
    SheetCell Cells(int row, int column) override {
      log_.calls << QStringLiteral("Cells(%1,%2)").arg(row).arg(column);
      // Hands the coordinates back unchanged, so a Range built from them logs the same numbers.
      return {row, column};
    }
    SheetRange Range(const SheetCell& first, const SheetCell& last) override {
      log_.calls << QStringLiteral("Range(%1)").arg(Text({first, last}));
      return {first, last};
    }
    void SetValue(const SheetRange&, const SheetValues& values) override {
      // Logs rows x columns, with the columns taken from the first row: 3 rows of 5 give
      // Value(3x5), and no rows give Value(0x0).
      log_.calls << QStringLiteral("Value(%1x%2)")
                        .arg(values.size())
                        .arg(values.isEmpty() ? 0 : values[0].size());
      log_.values = values;
    }
    void SetName(const QString& name) override {
      log_.calls << QStringLiteral("Name(%1)").arg(name);
    }
    void SetNumberFormat(const SheetRange& range, const QString& format) override {
      log_.calls << QStringLiteral("NumberFormat(%1,%2)").arg(Text(range), format);
    }
    void SetBold(const SheetRange& range) override {
      log_.calls << QStringLiteral("Bold(%1)").arg(Text(range));
    }
    void AutoFit(const SheetRange& range) override {
      log_.calls << QStringLiteral("AutoFit(%1)").arg(Text(range));
    }
    void FreezeRows(int rows) override { log_.calls << QStringLiteral("FreezeRows(%1)").arg(rows); }
    void SaveAs(const QString& path) override {
      log_.calls << QStringLiteral("SaveAs(%1)").arg(path);
    }

   private:
    // Formats as first row,column:last row,column, so cells (1,1) to (4,3) give 1,1:4,3.
    static QString Text(const SheetRange& range) {
      return QStringLiteral("%1,%2:%3,%4")
          .arg(range.first.row)
          .arg(range.first.column)
          .arg(range.last.row)
          .arg(range.last.column);
    }
    RecordingSpreadsheet& log_;
  };
};

class FakeDesktop : public DesktopOpener {
 public:
  // Gives the same answer whatever the path.
  bool HasProgramFor(const QString&) override { return has_program; }
  bool Open(const QString& path) override {
    opened << path;
    return opens;
  }
  bool has_program = true;
  bool opens = true;
  QStringList opened;
};

}  // namespace ravell::testing
