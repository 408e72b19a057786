#pragma once

#include <QString>
#include <QTime>
#include <optional>

#include "common/datetime.h"

namespace ravell {

class Clock;
class DayLog;
class DayStore;
class MessageBoxes;
class TaskSession;

// A record as the task dialog shows it: names and times of day.
struct RecordFields {
  QString project;
  QString task;
  QTime start;
  QTime end;
};

// What log editing asks of the windows. Tests script it.
class LogEditUi {
 public:
  virtual ~LogEditUi() = default;
  // The task dialog in mode "Insert"; nullopt when cancelled.
  virtual std::optional<RecordFields> AskInsert(const RecordFields& preset) = 0;
  // The task dialog in mode "Change"; nullopt unless confirmed with its Change button.
  virtual std::optional<RecordFields> AskChange(const RecordFields& preset) = 0;
};

// Editing today's log by hand: insert, change and delete records, keeping the
// log in start-time order and saving each change at once. The session's own
// row (running, or the paused task's) is never changed or deleted; the
// running row stays last, so no record may start after it.
class LogEdit {
 public:
  LogEdit(DayLog& log, TaskSession& session, DayStore& store, const Clock& clock,
          MessageBoxes& messages);

  void SetUi(LogEditUi* ui) { ui_ = ui; }

  // Index of the first row that starts later than start (whole seconds); a
  // row without a start (the running row, an empty log) ends the search.
  // Throws ConvertError for a row whose start does not parse.
  int FindPlace(DateTime start) const;

  // The insert dialog's presets at the given time of day: the hour before
  // it, from midnight at the earliest.
  static RecordFields InsertPresets(const QString& project, const QString& task, QTime now);

  // The commands. Each reports its own errors and gives the row to select
  // afterwards, -1 when nothing changed.
  int InputInsertTask(const QString& project, const QString& task);
  int Edit1Click(int row);
  int Delete2Click(int row);

  // Whether the commands apply to a row now (menus are enabled from these).
  bool CanChange(int row) const;
  bool CanDelete(int row) const;

  // Inserts a record as the insert dialog gives it, its times on the log's
  // day; gives its row. Throws ConvertError.
  int InsertRecord(const RecordFields& fields);
  // Inserts and saves a record; gives its row. An empty task_id gets a new
  // one. duration: the real time between, when known, for the two wall times
  // cannot tell it in the hour the clock shows twice. Throws ConvertError.
  int InsertTask(const QString& project, const QString& task, DateTime start, DateTime end,
                 const QString& task_id = QString(),
                 std::optional<DateTime> duration = std::nullopt);

 private:
  // The day the log holds; records are placed on it.
  QDate LogDay() const;
  DateTime OnLogDay(QTime time) const;
  void ReportError(const QString& text);

  DayLog& log_;
  TaskSession& session_;
  DayStore& store_;
  const Clock& clock_;
  MessageBoxes& messages_;
  LogEditUi* ui_ = nullptr;
};

}  // namespace ravell
