#include "logedit.h"

#include <algorithm>

#include "common/error.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "daylog.h"
#include "daystore.h"
#include "tasksession.h"

namespace ravell {
namespace {

QString Part(const LogRow& row, const char* name) {
  return ParseTimeString(row.time_frame, QLatin1String(name));
}

// A record needs both names: a row without them is never written to the day log.
QString TaskOrDefault(const QString& task) {
  return task.isEmpty() ? QStringLiteral("Working at project") : task;
}
QString ProjectOrDefault(const QString& project) {
  return project.isEmpty() ? QStringLiteral("Undefined project") : project;
}

}  // namespace

LogEdit::LogEdit(DayLog& log, TaskSession& session, DayStore& store, const Clock& clock,
                 MessageBoxes& messages)
    : log_(log), session_(session), store_(store), clock_(clock), messages_(messages) {}

void LogEdit::ReportError(const QString& text) { messages_.Show(text, QString(), MsgIcon::kError); }

QDate LogEdit::LogDay() const {
  const QDate day = session_.log_date();
  return day.isValid() ? day : clock_.TodayDate();
}

DateTime LogEdit::OnLogDay(QTime time) const { return EncodeDate(LogDay()) + EncodeTime(time); }

int LogEdit::FindPlace(DateTime start) const { return log_.FindPlace(start); }

RecordFields LogEdit::InsertPresets(const QString& project, const QString& task, QTime now) {
  RecordFields fields;
  fields.project = project.isEmpty() ? QStringLiteral("Undefined") : project;
  fields.task = task;
  // An hour back from shortly after midnight would be a record of today in
  // the evening, ending before it starts.
  const QTime whole(now.hour(), now.minute(), now.second());
  fields.start = whole.hour() == 0 ? QTime(0, 0) : whole.addSecs(-3600);
  fields.end = fields.start.addSecs(3600);
  return fields;
}

int LogEdit::InputInsertTask(const QString& project, const QString& task) {
  session_.CatchUpDay();
  if (!ui_) return -1;
  const RecordFields preset = InsertPresets(project, task, TimeOf(clock_.Now()));
  const std::optional<RecordFields> fields = ui_->AskInsert(preset);
  if (!fields) return -1;
  try {
    return InsertRecord(*fields);
  } catch (const Error& e) {
    ReportError(e.message());
    return -1;
  }
}

int LogEdit::InsertRecord(const RecordFields& fields) {
  // A day held back for a question about time away starts first, so the
  // record lands in today's log whoever inserts it.
  session_.CatchUpDay();
  return InsertTask(fields.project, fields.task, OnLogDay(fields.start), OnLogDay(fields.end));
}

int LogEdit::InsertTask(const QString& project_text, const QString& task_text, DateTime start,
                        DateTime end, const QString& given_task_id,
                        std::optional<DateTime> duration) {
  DayLog& log = log_;
  const QString task_id = given_task_id.isEmpty() ? log.NewRowId(LogDay()) : given_task_id;
  const QString task = TaskOrDefault(task_text);
  const QString project = ProjectOrDefault(project_text);
  const LogRow record{duration ? TimeFrameText(start, end, *duration) : TimeFrameText(start, end),
                      task, project, task_id};
  const bool empty = log.Row(0).time_frame.isEmpty();
  int place = 0;
  if (!empty) {
    // The running row stays last and holds its start alone, so the search
    // stops there; a record after its start would break the order.
    place = FindPlace(start);
    if (session_.state() == SessionState::kRunning && place == log.row_count() - 1) {
      const QString running_start = log.Row(place).time_frame;
      if (ToMilliseconds(ParseTime(FormatTime(start))) > ToMilliseconds(ParseTime(running_start))) {
        throw Error(QStringLiteral("While a task runs, a record can be inserted only before its "
                                   "start at %1; stop the task first.")
                        .arg(running_start));
      }
    }
  }
  log.RecountTotalTask(project, task);
  if (empty) {
    log.SetRow(0, record);
  } else {
    log.InsertRow(place, record);
  }
  log.RecountTotalTask(project, task);
  log.RecountTotalRate();
  session_.SaveTask(task, project, end, start, task_id);
  return place;
}

bool LogEdit::CanChange(int row) const {
  const DayLog& log = log_;
  return !log.stop_enabled && row >= 0 && row < log.row_count() &&
         !Part(log.Row(row), "TimeEnd").isEmpty();
}

bool LogEdit::CanDelete(int row) const {
  const DayLog& log = log_;
  if (row < 0 || row >= log.row_count() || log.Row(row).task.isEmpty()) return false;
  return row != session_.SessionRow();
}

int LogEdit::Edit1Click(int r) {
  session_.CatchUpDay();
  if (!ui_ || !CanChange(r)) return -1;
  DayLog& log = log_;
  const LogRow old = log.Row(r);
  int selected = r;
  try {
    RecordFields preset;
    preset.project = old.project;
    preset.task = old.task;
    preset.start = TimeOf(ParseTime(Part(old, "TimeStart")));
    preset.end = TimeOf(ParseTime(Part(old, "TimeEnd")));
    const std::optional<RecordFields> fields = ui_->AskChange(preset);
    // The nested loop of the dialog runs ticks; the row must still be the same record.
    if (fields && r < log.row_count() && log.Row(r) == old && !log.stop_enabled) {
      const DateTime s = OnLogDay(fields->start);
      const DateTime e = OnLogDay(fields->end);
      const QString task = TaskOrDefault(fields->task);
      const QString project = ProjectOrDefault(fields->project);
      const int p = FindPlace(s);
      if (p > r + 1) {
        selected = p - 1;
      } else if (p < r) {
        selected = p;
      }
      if (selected != r) log.MoveRow(r, selected);
      log.SetRow(selected, {TimeFrameText(s, e), task, project, old.task_id});

      // A task new to the list gets its item first, then its time.
      if (log.FindTask(project, task) < 0) log.RecountTotalTask(project, task);
      log.RecountTotalTask(project, task);
      if (project != old.project || task != old.task) log.RecountTotalTask(old.project, old.task);
      log.RecountTotalRate();
      session_.Tick();
      session_.SaveTask(task, project, e, s, old.task_id);
    }
  } catch (const Error& e) {
    ReportError(e.message());
  }
  try {
    log.RecountTotalTime();
  } catch (const Error& e) {
    ReportError(e.message());
  }
  return selected;
}

int LogEdit::Delete2Click(int r) {
  session_.CatchUpDay();
  if (!CanDelete(r)) return -1;
  DayLog& log = log_;
  const LogRow old = log.Row(r);
  log.RemoveRow(r);
  try {
    log.RecountTotalTask(old.project, old.task);
    log.RecountTotalRate();
  } catch (const Error& e) {
    ReportError(e.message());
  }
  // Each store is told on its own, so one failing does not keep the other behind.
  const StorageTarget target = store_.storage_target();
  if (UsesNotes(target) && !old.task_id.isEmpty()) store_.DeleteRecordFromNotes(old.task_id);
  if (store_.WritesDayLog()) {
    try {
      store_.SaveToXML(LogDay());
    } catch (const Error& e) {
      ReportError(e.message());
    }
  }
  session_.Tick();
  return std::min(r, log.row_count() - 1);
}

}  // namespace ravell
