/*
 * Carries out the record dialog's change, insert and delete against LogRecords, DisplayLog and the
 * day log files on disk. Each command finds the cursor's record by TaskId and refuses records of
 * today or of the loaded day, as well as repeated ids. CheckDay then reads the date's file again.
 * When the file changed on disk, its old records are swapped in both tables for what it holds now,
 * before WriteDay writes the file atomically and remembers its new stamp. DisplayLog copies follow
 * each LogRecords edit so the group view's totals stay in step, and the views are redrawn with the
 * cursor put back by TaskId.
 */
#include "recordediting.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/atomicfile.h"
#include "common/datetime.h"
#include "common/error.h"
#include "common/money.h"
#include "common/names.h"
#include "common/recordid.h"
#include "common/timetext.h"
#include "data/dayfile.h"
#include "data/savedaytoxml.h"
#include "filter.h"

namespace ravell {

namespace {

const qint64 kDayMs = static_cast<qint64>(kMsPerDay);

// Brings any millisecond count into one day: -1 h gives 23:00, and 25 h gives 01:00.
QTime WrapTime(qint64 ms) {
  ms %= kDayMs;
  if (ms < 0) ms += kDayMs;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// An invalid time counts as midnight.
qint64 Ms(const QTime& time) { return time.isValid() ? time.msecsSinceStartOfDay() : 0; }

QString TextOf(const RecordTable& table, int record, int field) {
  return table.IsNull(record, field) ? QString() : table.Text(record, field);
}

int TaskIdField(const RecordTable& table) { return table.FieldIndex(QStringLiteral("TaskId")); }

// View position of the record with the id; -1 when the view lacks it.
int ViewPositionOf(const RecordTable& table, const QString& task_id) {
  const int field = TaskIdField(table);
  const std::vector<int>& view = table.ViewRecords();
  for (size_t i = 0; i < view.size(); ++i) {
    if (TextOf(table, view[i], field) == task_id) return static_cast<int>(i);
  }
  return -1;
}

// On the record with the id, or on the first one when the view lacks it.
void PutCursor(RecordTable& table, const QString& task_id) {
  // max(0, -1) is 0: a missing id puts the cursor on the first view record.
  table.SetPosition(std::max(0, ViewPositionOf(table, task_id)));
}

QDate DateOfRecord(const RecordTable& table, int record) {
  const int field = table.FieldIndex(QStringLiteral("RecordDate"));
  return table.IsNull(record, field) ? QDate() : QDate::fromJulianDay(table.Int(record, field));
}

// A null time reads as 00:00; a stored value past a day wraps.
QTime TimeOfRecord(const RecordTable& table, int record, int field) {
  return WrapTime(table.IsNull(record, field) ? 0 : table.Int(record, field));
}

// Rates are stored in hundredths: a stored 1250 shows as the money text of 12.5.
QString RateText(const RecordTable& table, int record) {
  const int field = table.FieldIndex(QStringLiteral("Rate"));
  return table.IsNull(record, field) ? QStringLiteral("0.00")
                                     : MoneyText(table.Double(record, field) / 100);
}

// The first record with the TaskId and date; -1 when there is none.
int FindFileRecord(const RecordTable& table, int task_id_field, int date_field,
                   const FileRecord& wanted) {
  for (int record = 0; record < table.record_count(); ++record) {
    if (!table.IsNull(record, date_field) &&
        table.Int(record, date_field) == wanted.date.toJulianDay() &&
        TextOf(table, record, task_id_field) == wanted.task_id) {
      return record;
    }
  }
  return -1;
}

// Readable records of a day file with the TaskId: the ones a write finds.
int CountInFile(const QByteArray& bytes, const QString& task_id) {
  // Unreadable units are not counted.
  const DayFile file(bytes);
  int count = 0;
  for (int unit = 0; unit < file.unit_count(); ++unit) {
    if (file.Readable(unit) && file.TaskId(unit) == task_id) ++count;
  }
  return count;
}

// A null source leaves the buffer's field as it is. Date and any type other than text and double
// go through Int.
void CopyField(const RecordTable& from, int record, int from_field, RecordTable::Buffer& to,
               int to_field) {
  if (from.IsNull(record, from_field)) return;
  switch (from.fields()[from_field].type) {
    case FieldType::kText:
      to.SetText(to_field, from.Text(record, from_field));
      break;
    case FieldType::kDouble:
      to.SetDouble(to_field, from.Double(record, from_field));
      break;
    default:
      to.SetInt(to_field, from.Int(record, from_field));
  }
}

// Whole seconds, as a time text holds them.
qint64 StoredTime(const QTime& time) {
  return ToMilliseconds(ParseTime(FormatTime(FromMilliseconds(Ms(time)))));
}

}  // namespace

// Only digits and at most one point, with at least one digit. "12.5" and ".5" pass; "1.2.3", "-1"
// and "" fail.
bool IsPlainRate(const QString& text) {
  int digits = 0, points = 0;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      ++digits;
    } else if (c == u'.') {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

// The checks run in a fixed order and the first failure names its field. An empty rate becomes "0"
// in the values themselves. The check returns an empty result only when every rule passes.
RecordCheck CheckRecordInput(RecordDialogValues& values, const QDate& today) {
  if (values.rate.isEmpty()) values.rate = QStringLiteral("0");
  double rate = 0;
  if (!IsPlainRate(values.rate) || !ParseNumber(values.rate, &rate)) {
    return {RecordField::kRate, QString::fromLatin1(kBadRateText)};
  }
  // Records of today, or of the day the files were loaded on, may not be chosen as a date.
  if (values.date == today || (values.load_day.isValid() && values.date == values.load_day)) {
    return {RecordField::kDate, QString::fromLatin1(kTodayDateText)};
  }
  // Blanks at either end go before the names are checked or kept.
  values.project = TypedName(values.project);
  values.task = TypedName(values.task);
  if (values.project.isEmpty()) {
    return {RecordField::kProject, QString::fromLatin1(kNoProjectText)};
  }
  QString problem = NameProblem(values.project, NameSubject::kTaskOrProject);
  if (!problem.isEmpty()) return {RecordField::kProject, problem};
  if (values.task.isEmpty()) return {RecordField::kTask, QString::fromLatin1(kNoTaskText)};
  problem = NameProblem(values.task, NameSubject::kTaskOrProject);
  if (!problem.isEmpty()) return {RecordField::kTask, problem};
  return {};
}

// The duration is kept and the end moves. Example: start 23:30, delta 1:00 gives end 00:30, and
// delta is worked out again as 01:00.
LinkedTimes TimeStartChange(LinkedTimes times) {
  times.end = WrapTime(Ms(times.start) + Ms(times.delta));
  times.delta = WrapTime(Ms(times.end) - Ms(times.start));
  return times;
}

// Example: start 22:00 and end 01:00 give a delta of 03:00, because the difference wraps past
// midnight.
LinkedTimes TimeEndChange(LinkedTimes times) {
  times.delta = WrapTime(Ms(times.end) - Ms(times.start));
  return times;
}

LinkedTimes TimeDeltaChange(LinkedTimes times) {
  times.end = WrapTime(Ms(times.start) + Ms(times.delta));
  return times;
}

RecordEditing::RecordEditing(ReporterTables& tables, ReporterAnalysis& analysis,
                             RecordDialog& dialog, MessageBoxes& messages, QString program_folder)
    : tables_(tables),
      analysis_(analysis),
      dialog_(dialog),
      messages_(&messages),
      program_folder_(std::move(program_folder)) {}

// The day view's grid shows LogRecords; the group view's grid shows DisplayLog.
RecordTable& RecordEditing::shown() {
  return day_view() ? tables_.log_records : tables_.display_log;
}

// No current record gives nullopt, which makes edit and delete do nothing.
std::optional<QString> RecordEditing::CursorTaskId() {
  RecordTable& shown = this->shown();
  const int record = shown.Current();
  if (record < 0) return std::nullopt;
  return TextOf(shown, record, TaskIdField(shown));
}

// FindQuietly cancels LogRecords' range first, so the record is found even when the grid's range
// hides it.
bool RecordEditing::FindAgain(const QString& task_id) {
  if (FindQuietly(task_id)) return true;
  messages_->Show(QString::fromLatin1(kNoLinkedRecordText), QString(), MsgIcon::kWarning);
  return false;
}

bool RecordEditing::FindLogRecord(const QString& task_id) {
  // The day view's grid shows LogRecords: its current record is the one.
  if (day_view()) return tables_.log_records.Current() >= 0;
  return FindAgain(task_id);
}

// True means refused, after the warning has been shown. The date is compared with the clock's
// today and with the load day when one is set.
bool RecordEditing::Refuse(const QDate& date, const char* text) {
  const QDate& load_day = tables_.day_files.load_day();
  if (date != clock_->TodayDate() && (!load_day.isValid() || date != load_day)) return false;
  messages_->Show(QString::fromLatin1(text), QString(), MsgIcon::kWarning);
  return true;
}

// A record of -1 starts the dialog at rate 0.00 on the calendar's day. tasks_of holds a reference
// to LogRecords, so it must not be called after the tables are gone.
RecordDialogValues RecordEditing::DialogValues(const QString& caption, int record) {
  RecordTable& log = tables_.log_records;
  RecordDialogValues values;
  values.caption = caption;
  values.rate = record >= 0 ? RateText(log, record) : QStringLiteral("0.00");
  values.date = record >= 0 ? DateOfRecord(log, record) : analysis_.calendar_day();
  values.clock = clock_;
  values.load_day = tables_.day_files.load_day();
  values.tasks_of = [&log](const QString& project) {
    QStringList tasks;
    FillTasksOne(log, tasks, project);
    return tasks;
  };
  return values;
}

// The rules are run again with the clock's today as it is now.
bool RecordEditing::RunDialog(RecordDialogValues& values) {
  if (!dialog_.Execute(values)) return false;
  // The dialog checked the input; the clock may have passed midnight since.
  const RecordCheck check = CheckRecordInput(values, clock_->TodayDate());
  if (check.field != RecordField::kNone) {
    messages_->Show(check.message, QString(), MsgIcon::kWarning);
    return false;
  }
  return true;
}

// Fields are found by name, so the same code fills LogRecords and DisplayLog, whose field numbers
// differ. Prolog is set to an empty text only when it is still null.
void RecordEditing::StoreValues(RecordTable& table, RecordTable::Buffer& buffer,
                                const RecordDialogValues& values, const QString& task_id,
                                bool keep_rate) {
  const auto field = [&table](const char* name) {
    return table.FieldIndex(QString::fromLatin1(name));
  };
  buffer.SetText(field("Project"), values.project);
  buffer.SetText(field("Name"), values.task);
  buffer.SetInt(field("Year"), values.date.year());
  buffer.SetInt(field("Month"), values.date.month());
  buffer.SetInt(field("Day"), values.date.day());
  buffer.SetInt(field("TimeStart"), StoredTime(values.start));
  buffer.SetInt(field("TimeEnd"), StoredTime(values.end));
  buffer.SetInt(field("TimeDelta"), StoredTime(values.delta));
  // A rate the user left alone keeps the value read from the file, which
  // its two-decimal text may not show exactly.
  if (!keep_rate) {
    double rate = 0;
    ParseNumber(values.rate, &rate);
    // Two decimals, kept in hundredths.
    buffer.SetDouble(field("Rate"), std::nearbyint(rate * 100));
  }
  buffer.SetText(field("TaskId"), task_id);
  if (buffer.IsNull(field("Prolog"))) buffer.SetText(field("Prolog"), QString());
}

// DisplayLog's view is saved and its range cancelled, so the copy is found even outside the shown
// range. The change runs at the copy's view position, and then the view is put back. The result
// says whether the copy was found.
bool RecordEditing::OnDisplayCopy(const QString& task_id,
                                  const std::function<void(RecordTable&)>& change) {
  RecordTable& display = tables_.display_log;
  display.DisableControls();
  const RecordTable::ViewState view = display.SaveView();
  display.CancelRange();
  const int position = ViewPositionOf(display, task_id);
  if (position >= 0) {
    display.SetPosition(position);
    change(display);
  }
  display.RestoreView(view);
  display.EnableControls();
  return position >= 0;
}

// The kept rate is copied before StoreValues runs, which leaves the rate alone when keep_rate is
// set.
void RecordEditing::AppendDisplayCopy(const RecordDialogValues& values, const QString& task_id,
                                      bool keep_rate, int log_record) {
  RecordTable& display = tables_.display_log;
  RecordTable::Buffer& buffer = display.Append();
  // A kept rate is the log's value, which the dialog's text may not show.
  if (keep_rate)
    CopyField(tables_.log_records, log_record, log_field::kRate, buffer, display_field::kRate);
  StoreValues(display, buffer, values, task_id, keep_rate);
  display.Post();
}

// The selected node's group view is built again from DisplayLog; then the cursor goes back to the
// id when DisplayLog has records.
void RecordEditing::RefreshGroupView(const std::optional<QString>& cursor_task_id) {
  analysis_.CustomLogTreeChange(analysis_.selected_node());
  RecordTable& display = tables_.display_log;
  if (cursor_task_id && display.Count() > 0) PutCursor(display, *cursor_task_id);
}

void RecordEditing::RestoreDayView(const std::optional<QString>& cursor_task_id) {
  if (!day_view()) return;
  analysis_.ShowCalendarDay();
  RecordTable& log = tables_.log_records;
  if (cursor_task_id && log.Count() > 0) PutCursor(log, *cursor_task_id);
}

// An empty text is a rate of 0. Anything other than plain digits with one point, such as "1e3", is
// refused. The rate in hundredths must stay below 2^63.
bool RecordEditing::RateFits(const QString& rate) {
  double value = 0;
  // An empty field is a rate of 0, as the dialog's first rule has it.
  const bool plain = rate.isEmpty() || (IsPlainRate(rate) && ParseNumber(rate, &value));
  const double hundredths = std::nearbyint(value * 100);
  // 2^63: the day log file's rate is a 64-bit integer.
  constexpr double kLimit = 9223372036854775808.0;
  if (plain && hundredths < kLimit) return true;
  messages_->Show(QString::fromLatin1(kBadRateText), QString(), MsgIcon::kWarning);
  return false;
}

void RecordEditing::ShowViews(const std::optional<QString>& cursor_task_id) {
  if (!day_view()) RefreshGroupView(cursor_task_id);
  RestoreDayView(cursor_task_id);
}

// The file's earlier records are deleted from both tables by TaskId and date. Then its current
// bytes are loaded into a scratch table, and each record is appended to LogRecords. It is also
// appended to DisplayLog when the last Apply's condition passes. The result is the file's records,
// for its stamp.
QList<FileRecord> RecordEditing::TakeFileRecords(const QList<FileRecord>& before,
                                                 const QByteArray& bytes) {
  RecordTable& log = tables_.log_records;
  RecordTable& display = tables_.display_log;
  log.DisableControls();
  display.DisableControls();
  for (const FileRecord& old : before) {
    log.DeleteRecord(FindFileRecord(log, log_field::kTaskId, log_field::kRecordDate, old));
    display.DeleteRecord(
        FindFileRecord(display, display_field::kTaskId, display_field::kRecordDate, old));
  }
  ReporterTables fresh;
  const RecordTable& from = fresh.log_records;
  LoadDayFileRecords(bytes, fresh.log_records);
  // DisplayLog takes what the last Apply's filter lets through.
  const struct {
    int log, display;
  } shown[] = {{log_field::kYear, display_field::kYear},
               {log_field::kMonth, display_field::kMonth},
               {log_field::kDay, display_field::kDay},
               {log_field::kTimeStart, display_field::kTimeStart},
               {log_field::kTimeEnd, display_field::kTimeEnd},
               {log_field::kTimeDelta, display_field::kTimeDelta},
               {log_field::kName, display_field::kName},
               {log_field::kProject, display_field::kProject},
               {log_field::kTaskId, display_field::kTaskId},
               {log_field::kRate, display_field::kRate}};
  for (int record = 0; record < from.record_count(); ++record) {
    RecordTable::Buffer& buffer = log.Append();
    // The scratch table has LogRecords' layout, so fields copy from kProlog to kRate index for
    // index.
    for (int field = log_field::kProlog; field <= log_field::kRate; ++field) {
      CopyField(from, record, field, buffer, field);
    }
    log.Post();
    // The condition is tested on the record just posted, the last one in LogRecords.
    if (!log.MeetsCondition(log.record_count() - 1)) continue;
    RecordTable::Buffer& copy = display.Append();
    for (const auto& f : shown) CopyField(from, record, f.log, copy, f.display);
    display.Post();
  }
  log.EnableControls();
  display.EnableControls();
  return FileRecordsOf(from);
}

// A read error is shown and gives nullopt. An unchanged file returns with read_again false. A
// changed one swaps its records in the tables, and a file that no longer exists is remembered with
// an empty stamp.
std::optional<RecordEditing::DayOnDisk> RecordEditing::CheckDay(const QDate& date) {
  DayOnDisk day;
  day.date = date;
  day.path = DayLogFilePath(program_folder_, date);
  try {
    day.now = ReadDiskFile(day.path);
  } catch (const FileError& error) {
    messages_->Show(error.message(), QString(), MsgIcon::kError);
    return std::nullopt;
  }
  LoadedDayFiles& files = tables_.day_files;
  if (files.Unchanged(day.path, day.now)) return day;
  day.read_again = true;
  day.before = files.Known(day.path).records;
  QList<FileRecord> now = TakeFileRecords(day.before, day.now.bytes);
  files.Remember(day.path, day.now.exists ? LoadedDayFiles::StampOf(day.now.bytes, std::move(now))
                                          : LoadedDayFiles::Stamp());
  return day;
}

// True, after a warning, when the date's own file lists the id more than once, or when LogRecords
// holds the id on another date.
bool RecordEditing::RefuseRepeatedId(const QString& task_id, const QDate& date,
                                     const char* not_done) {
  // Copies of a day in other files are left aside: a write goes to the
  // date's own file only.
  int in_own_file = 0;
  for (const FileRecord& record :
       tables_.day_files.Known(DayLogFilePath(program_folder_, date)).records) {
    if (record.task_id == task_id) ++in_own_file;
  }
  // The tables find a record by its id alone.
  const RecordTable& log = tables_.log_records;
  bool on_other_day = false;
  for (int record = 0; record < log.record_count() && !on_other_day; ++record) {
    on_other_day =
        TextOf(log, record, log_field::kTaskId) == task_id && DateOfRecord(log, record) != date;
  }
  return ShowRepeated(task_id, not_done, in_own_file > 1 || on_other_day);
}

// For a move's target file, want_free makes any copy of the id a refusal. Otherwise only a second
// copy refuses.
bool RecordEditing::RefuseRepeatedInFile(const QString& task_id, const QByteArray& file,
                                         const char* not_done, bool want_free) {
  return ShowRepeated(task_id, not_done, CountInFile(file, task_id) > (want_free ? 0 : 1));
}

bool RecordEditing::ShowRepeated(const QString& task_id, const char* not_done, bool repeated) {
  if (repeated) {
    messages_->Show(
        QString::fromLatin1(kRepeatedIdText).arg(task_id, QString::fromLatin1(not_done)), QString(),
        MsgIcon::kWarning);
  }
  return repeated;
}

// Ids are gathered from LogRecords and from a fresh load of the file's bytes, but only those that
// begin with the date's prefix. NewTaskId then avoids every one of them.
QSet<QString> RecordEditing::TakenIds(const DayOnDisk& day, const QDate& date) const {
  // Only ids of the date can meet a new one: those the tables hold (a record
  // moved to another day keeps its id) and every record the loader reads
  // from the file, in readable units or not.
  const QString prefix = FormatTaskId(date, 0).chopped(6);
  QSet<QString> taken;
  const auto take = [&](const RecordTable& table) {
    for (int record = 0; record < table.record_count(); ++record) {
      const QString id = TextOf(table, record, log_field::kTaskId);
      if (id.startsWith(prefix)) taken.insert(id);
    }
  };
  take(tables_.log_records);
  ReporterTables file;
  LoadDayFileRecords(day.now.bytes, file.log_records);
  take(file.log_records);
  return taken;
}

// A record can only be gone after a reread: the file held the id before, and its new bytes no
// longer do.
bool RecordEditing::Gone(const DayOnDisk& day, const QString& task_id) const {
  if (!day.read_again) return false;
  const bool was_there = std::any_of(day.before.begin(), day.before.end(),
                                     [&](const FileRecord& r) { return r.task_id == task_id; });
  return was_there && DayFile(day.now.bytes).Find(task_id) < 0;
}

// The change is made on a copy of the bytes, and kNotInFile returns without writing. After a
// write, the bytes are parsed again so the next CheckDay finds the file unchanged. day.now is
// updated so that a second WriteDay on the same day starts from what was written.
std::optional<DayLogChanged> RecordEditing::WriteDay(DayOnDisk& day, const DayLogChange& change) {
  QByteArray bytes = day.now.bytes;
  const DayLogChanged result = ApplyDayLogChange(bytes, change);
  if (result == DayLogChanged::kNotInFile) return result;
  try {
    WriteFileAtomic(DayLogPath(program_folder_, day.date), bytes);
  } catch (const FileError& error) {
    messages_->Show(error.message(), QString(), MsgIcon::kError);
    return std::nullopt;
  }
  ReporterTables written;
  LoadDayFileRecords(bytes, written.log_records);
  tables_.day_files.Remember(day.path,
                             LoadedDayFiles::StampOf(bytes, FileRecordsOf(written.log_records)));
  day.now = {true, bytes};
  return result;
}

bool RecordEditing::FindQuietly(const QString& task_id) {
  RecordTable& log = tables_.log_records;
  log.CancelRange();
  const int position = ViewPositionOf(log, task_id);
  if (position < 0) return false;
  log.SetPosition(position);
  return true;
}

// Each reread file is named once; an empty text means no file was read again.
QString RecordEditing::ReadAgain(std::initializer_list<const DayOnDisk*> days) const {
  QStringList files;
  for (const DayOnDisk* day : days) {
    if (day && day->read_again && !files.contains(day->path)) files << day->path;
  }
  return files.isEmpty() ? QString() : FileNames(files);
}

// The line is composed from LogRecords' record after its edit. A null start counts as 0 ms.
DayLogChange RecordEditing::PutChange(int record, const QString& task_id, bool keep_rate) {
  const RecordTable& log = tables_.log_records;
  const QDate date = DateOfRecord(log, record);
  DayLogChange change;
  change.task_id = task_id;
  change.line = ComposeReporterLine(log, record, date);
  change.start_ms =
      log.IsNull(record, log_field::kTimeStart) ? 0 : log.Int(record, log_field::kTimeStart);
  change.keep_rate = keep_rate;
  return change;
}

QString RecordEditing::FileNames(const QStringList& files) const {
  const QDir folder(program_folder_);
  QStringList names;
  for (const QString& file : files) names << folder.relativeFilePath(file);
  return names.join(QStringLiteral(", "));
}

// Absolute paths are compared, so the date's own file is left out however the source list spells
// it.
QStringList RecordEditing::OtherFiles(const QStringList& files, const QDate& date) const {
  const QString own = QFileInfo(DayLogFilePath(program_folder_, date)).absoluteFilePath();
  QStringList others;
  for (const QString& file : files) {
    if (QFileInfo(file).absoluteFilePath() != own) others << file;
  }
  return others;
}

void RecordEditing::Edit1Click() {
  const std::optional<QString> id = CursorTaskId();
  if (!id || !FindLogRecord(*id)) return;
  RecordTable& log = tables_.log_records;
  const int record = log.Current();
  const QDate old_date = DateOfRecord(log, record);
  // Both refusals come before the dialog opens, so nothing is shown for a record that may not be
  // changed.
  if (Refuse(old_date, kNoChangeTodayText) || RefuseRepeatedId(*id, old_date, "changed")) {
    return;
  }

  RecordDialogValues values = DialogValues(QString::fromLatin1(kChangeRecordCaption), record);
  values.project = TextOf(log, record, log_field::kProject);
  values.task = TextOf(log, record, log_field::kName);
  values.start = TimeOfRecord(log, record, log_field::kTimeStart);
  values.end = TimeOfRecord(log, record, log_field::kTimeEnd);
  values.delta = TimeOfRecord(log, record, log_field::kTimeDelta);
  FillProjects(log, values.projects);
  FillTasksOne(log, values.tasks, values.project);
  // The rate is kept only when its text comes back exactly as offered; then the stored value is
  // not rounded to two decimals.
  const QString offered_rate = values.rate;
  // After the dialog, the record is located again by id, and LogRecords' current record is read
  // afresh from here on.
  if (!RunDialog(values) || !FindAgain(*id)) return;
  // The old date may have become today while the dialog was open.
  if (Refuse(DateOfRecord(log, log.Current()), kNoChangeTodayText)) return;
  const bool keep_rate = values.rate == offered_rate;
  if (!keep_rate && !RateFits(values.rate)) return;
  // The source files are read before CheckDay, which may delete and reload the record.
  const QStringList read_from = tables_.sources.FilesOf(log, log.Current());

  // Both files as they are now, the record's own first: a record another
  // writer took out of it is put nowhere.
  const bool moved = old_date != values.date;
  // Example: when another writer has taken the record out of its file, nothing is written and the
  // views show the file as it is now.
  std::optional<DayOnDisk> old_day = CheckDay(old_date);
  if (old_day && Gone(*old_day, *id)) {
    ShowViews(std::nullopt);
    messages_->Show(QString::fromLatin1(kReadAgainGoneText).arg(ReadAgain({&*old_day})), QString(),
                    MsgIcon::kWarning);
    return;
  }
  // An unmoved record uses the same day for both. When the old day could not be read, new_day is
  // empty and the edit stops.
  std::optional<DayOnDisk> new_day = moved && old_day ? CheckDay(values.date) : old_day;
  // The tables may hold the files' records anew.
  if (!new_day || RefuseRepeatedInFile(*id, old_day->now.bytes, "changed") ||
      (moved && RefuseRepeatedInFile(*id, new_day->now.bytes, "changed", true)) ||
      !FindAgain(*id)) {
    ShowViews(id);
    return;
  }
  // The record's place after any reload; PutChange and the condition test read it.
  const int changed = log.Current();

  StoreValues(log, log.Edit(), values, *id, keep_rate);
  log.Post();
  // DisplayLog follows in either view, so the group view and its totals
  // count the record as it is now.
  const bool copied = OnDisplayCopy(*id, [&](RecordTable& display) {
    StoreValues(display, display.Edit(), values, *id, keep_rate);
    display.Post();
  });
  // The record had no DisplayLog copy but now passes the last Apply's filter, so a copy is added.
  if (!copied && log.MeetsCondition(changed)) AppendDisplayCopy(values, *id, keep_rate, changed);
  if (!day_view()) RefreshGroupView(id);
  // The new date first: a failure then leaves the record in both files
  // rather than in neither.
  const std::optional<DayLogChanged> put =
      WriteDay(*new_day, PutChange(changed, *id, keep_rate && !moved));
  // A failed write has already shown its error; the tables keep the edit.
  if (put) {
    const QString read_again = ReadAgain({&*old_day, &*new_day});
    if (!read_again.isEmpty()) {
      messages_->Show(QString::fromLatin1(kReadAgainText).arg(read_again), QString(),
                      MsgIcon::kInformation);
    }
    // Only the own file of a date is written; a record read from another
    // file (a copy, a file outside the usual folders) stays there as it was.
    const QStringList others = OtherFiles(read_from, old_date);
    // When the write inserted rather than replaced, the own file did not hold the record, which
    // then lived only in other files.
    bool elsewhere = !moved && *put == DayLogChanged::kInserted;
    if (moved) {
      DayLogChange remove;
      remove.task_id = *id;
      const std::optional<DayLogChanged> removed = WriteDay(*old_day, remove);
      // After a move, the record is taken out of the old date's file. kNotInFile there means that
      // file did not hold it.
      elsewhere = removed && *removed == DayLogChanged::kNotInFile;
    }
    const QString own = FileNames({new_day->path});
    if (!others.isEmpty()) {
      messages_->Show(elsewhere
                          ? QString::fromLatin1(kChangedElsewhereText).arg(FileNames(others), own)
                          : QString::fromLatin1(kCopyLeftText)
                                .arg(QStringLiteral("written to"), own, FileNames(others)),
                      QString(), MsgIcon::kInformation);
    }
  }
  RestoreDayView(id);
  // The cursor goes to the edited record in LogRecords whichever view is shown.
  PutCursor(log, *id);
}

// With a cursor record, the dialog opens on the first project and that project's first task. On an
// empty day view, it opens with no project chosen. Otherwise there is nothing to insert from.
void RecordEditing::Insert1Click() {
  const std::optional<QString> id = CursorTaskId();
  RecordTable& log = tables_.log_records;
  RecordDialogValues values;
  if (id) {
    if (!FindLogRecord(*id)) return;
    values = DialogValues(QString::fromLatin1(kInsertRecordCaption), log.Current());
    FillProjects(log, values.projects);
    values.project = values.projects.value(0);
    FillTasksOne(log, values.tasks, values.project);
    values.task = values.tasks.value(0);
  } else if (day_view() && shown().Count() == 0) {
    // A day without records: the dialog opens on it with nothing chosen, so
    // a forgotten day can be filled in.
    values = DialogValues(QString::fromLatin1(kInsertRecordCaption), -1);
    FillProjects(log, values.projects);
  } else {
    return;
  }
  // The new record starts now and lasts an hour; at 23:30 the end wraps to 00:30.
  values.start = TimeOf(clock_->TimeOfDay());
  values.delta = QTime(1, 0);
  values.end = TimeDeltaChange({values.start, QTime(), values.delta}).end;
  // RateFits also runs on an unchanged rate, since a new record has no stored rate to keep.
  if (!RunDialog(values) || (id && !FindAgain(*id)) || !RateFits(values.rate)) return;
  std::optional<DayOnDisk> day = CheckDay(values.date);
  if (!day) return;

  const QString new_id = NewTaskId(values.date, TakenIds(*day, values.date), *random_);
  StoreValues(log, log.Append(), values, new_id);
  log.Post();
  // Append puts the record last, so its index is record_count() - 1.
  const int inserted = log.record_count() - 1;
  // The group view takes it whatever the filter; from the day view it goes
  // where an Apply would put it.
  if (!day_view() || log.MeetsCondition(inserted)) {
    AppendDisplayCopy(values, new_id, false, inserted);
  }
  if (!day_view()) RefreshGroupView(new_id);
  // The reread note is shown only when the write succeeded.
  if (WriteDay(*day, PutChange(inserted, new_id, false)) && day->read_again) {
    messages_->Show(QString::fromLatin1(kReadAgainText).arg(ReadAgain({&*day})), QString(),
                    MsgIcon::kInformation);
  }
  RestoreDayView(new_id);
}

// A neighbour is chosen before the delete, for the cursor afterwards. In a view of three records
// with the cursor on the last one, it is the second. A single record leaves no neighbour.
void RecordEditing::Delete1Click() {
  const std::optional<QString> id = CursorTaskId();
  if (!id || !FindLogRecord(*id)) return;
  // The grid's next record, or the one before the last.
  RecordTable& shown = this->shown();
  const std::vector<int>& view = shown.ViewRecords();
  const int position = shown.Position();
  std::optional<QString> neighbour;
  const int field = TaskIdField(shown);
  if (position + 1 < static_cast<int>(view.size())) {
    neighbour = TextOf(shown, view[static_cast<size_t>(position + 1)], field);
  } else if (position > 0) {
    neighbour = TextOf(shown, view[static_cast<size_t>(position - 1)], field);
  }

  RecordTable& log = tables_.log_records;
  const QDate date = DateOfRecord(log, log.Current());
  if (Refuse(date, kNoDeleteTodayText) || RefuseRepeatedId(*id, date, "deleted")) return;
  // The source files are read before CheckDay, which may reload the tables.
  const QStringList others = OtherFiles(tables_.sources.FilesOf(log, log.Current()), date);
  std::optional<DayOnDisk> day = CheckDay(date);
  if (!day) return;
  if (Gone(*day, *id)) {
    ShowViews(neighbour);
    messages_->Show(QString::fromLatin1(kReadAgainGoneText).arg(ReadAgain({&*day})), QString(),
                    MsgIcon::kWarning);
    return;
  }
  // A repeated id stops the delete; the views are redrawn only if the tables were reloaded.
  if (RefuseRepeatedInFile(*id, day->now.bytes, "deleted")) {
    if (day->read_again) ShowViews(id);
    return;
  }
  // The file first: a record it does not hold is not deleted anywhere, so
  // the log goes on showing what the files hold.
  DayLogChange remove;
  remove.task_id = *id;
  // When the file write fails, removed is empty, no message follows, and the record still leaves
  // the tables below.
  const std::optional<DayLogChanged> removed = WriteDay(*day, remove);
  if (removed && *removed == DayLogChanged::kNotInFile) {
    if (day->read_again) ShowViews(id);
    const QString own = FileNames({day->path});
    messages_->Show(others.isEmpty()
                        ? QString::fromLatin1(kDeleteGoneText).arg(own)
                        : QString::fromLatin1(kDeleteElsewhereText).arg(FileNames(others), own),
                    QString(), MsgIcon::kWarning);
    return;
  }
  if (removed && day->read_again) {
    messages_->Show(QString::fromLatin1(kReadAgainText).arg(ReadAgain({&*day})), QString(),
                    MsgIcon::kInformation);
  }
  if (removed && !others.isEmpty()) {
    messages_->Show(
        QString::fromLatin1(kCopyLeftText)
            .arg(QStringLiteral("deleted from"), FileNames({day->path}), FileNames(others)),
        QString(), MsgIcon::kInformation);
  }
  // The tables may hold the file's records anew.
  if (!day->read_again || FindQuietly(*id)) log.Delete();
  // The DisplayLog copy is deleted wherever it sits in that table's view.
  OnDisplayCopy(*id, [](RecordTable& display) { display.Delete(); });
  if (!day_view()) RefreshGroupView(neighbour);
  RestoreDayView(neighbour);
}

}  // namespace ravell
