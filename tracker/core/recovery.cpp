#include "recovery.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <iterator>

#include "common/atomicfile.h"
#include "common/error.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "daylog.h"
#include "daystore.h"
#include "logedit.h"
#include "projectrates.h"
#include "tasksession.h"

namespace ravell {
namespace {

QByteArray Escaped(const QString& text) {
  QByteArray bytes = ToFileText(text);
  bytes.replace('%', "%25");
  bytes.replace('\r', "%0D");
  bytes.replace('\n', "%0A");
  return bytes;
}

// The wall time as it was shown, without a time zone: it is read back as the
// same wall time whatever the zone is at the next start.
QByteArray LocalText(DateTime local) {
  return (DateOf(local).toString(Qt::ISODate) + QLatin1Char(' ') +
          TimeOf(local).toString(QStringLiteral("HH:mm:ss.zzz")))
      .toLatin1();
}

std::optional<DateTime> ParseLocal(const QByteArray& text) {
  const qsizetype blank = text.indexOf(' ');
  if (blank < 0) return std::nullopt;
  const QDate date = QDate::fromString(QString::fromLatin1(text.left(blank)), Qt::ISODate);
  const QTime time =
      QTime::fromString(QString::fromLatin1(text.mid(blank + 1)), QStringLiteral("HH:mm:ss.zzz"));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return EncodeDate(date) + EncodeTime(time);
}

std::optional<qint64> ParseMs(const QByteArray& text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// Date and time as the user reads them.
QString ShownMoment(DateTime local) {
  return QLocale().toString(DateOf(local), QLocale::ShortFormat) + QLatin1Char(' ') +
         FormatTime(local);
}

qint64 MsOfDay(QByteArrayView time_text) { return ParseTimeMilliseconds(time_text); }

// Start, end and duration of an interval as a day log holds them.
struct FrameTexts {
  QByteArrayView start, end, delta;
};

// Whether a recovered part holds more than the record of its id, which an
// automatic save wrote up to an earlier moment, or a save after the last
// refresh up to a later one: a record is never shortened. Begun where the
// part begins, the record is the part, and the durations tell the real time
// that the wall times cannot in the hour the clock shows twice.
bool Outlasts(const FrameTexts& part, const FrameTexts& record) {
  if (part.start == record.start) return MsOfDay(part.delta) > MsOfDay(record.delta);
  const auto end = [](const FrameTexts& frame) {
    const qint64 start = MsOfDay(frame.start), end = MsOfDay(frame.end);
    return end < start ? end + static_cast<qint64>(kMsPerDay) : end;  // at or after midnight
  };
  return end(part) > end(record);
}

// The id of a later part of a recovered interval: the same for the same
// interval, day and part (0 from midnight, 1 from noon), so a recovery cut
// short and run again finds the parts it wrote instead of adding them twice.
QString PartId(const QString& interval_id, const QDate& day, int part) {
  const QByteArray hash =
      QCryptographicHash::hash(ToFileText(interval_id) + ' ' + day.toString(Qt::ISODate).toLatin1(),
                               QCryptographicHash::Sha256);
  quint32 n = 0;
  for (int k = 0; k < 4; ++k) n = n << 8 | static_cast<quint8>(hash[k]);
  return FormatTaskId(day, static_cast<int>((n % 1000000 + part) % 1000000));
}

}  // namespace

QByteArray ComposeRecoveryFile(const RunningInterval& interval) {
  QByteArray out;
  const auto line = [&out](const char* key, const QByteArray& value) {
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
  };
  line("Task", Escaped(interval.task));
  line("Project", Escaped(interval.project));
  line("TaskId", Escaped(interval.task_id));
  line("Start", LocalText(interval.start.local));
  line("StartUtcMs", QByteArray::number(interval.start.utc_ms));
  line("Last", LocalText(interval.last.local));
  line("LastUtcMs", QByteArray::number(interval.last.utc_ms));
  return out;
}

std::optional<RunningInterval> ParseRecoveryFile(const QByteArray& data) {
  // A file cut off inside its last line is not taken for the whole.
  if (!data.endsWith("\r\n")) return std::nullopt;
  QByteArray task, project, task_id, start, start_utc, last, last_utc;
  struct Field {
    const char* key;
    QByteArray* value;
    bool seen;
  } fields[] = {{"Task", &task, false},
                {"Project", &project, false},
                {"TaskId", &task_id, false},
                {"Start", &start, false},
                {"StartUtcMs", &start_utc, false},
                {"Last", &last, false},
                {"LastUtcMs", &last_utc, false}};
  int found = 0;
  QList<QByteArray> lines = data.split('\n');
  lines.removeLast();  // what follows the last line end: nothing
  for (const QByteArray& line : lines) {
    if (!line.endsWith('\r')) return std::nullopt;
    const QByteArray text = line.chopped(1);
    const qsizetype eq = text.indexOf('=');
    if (eq <= 0) return std::nullopt;
    const QByteArray key = text.left(eq);
    Field* field = nullptr;
    for (Field& f : fields) {
      if (key == f.key) field = &f;
    }
    // Unknown or twice: not a file this program wrote.
    if (!field || field->seen) return std::nullopt;
    field->seen = true;
    *field->value = text.mid(eq + 1);
    ++found;
  }
  if (found != static_cast<int>(std::size(fields))) return std::nullopt;

  RunningInterval interval;
  interval.task = FromFileText(QByteArray::fromPercentEncoding(task));
  interval.project = FromFileText(QByteArray::fromPercentEncoding(project));
  interval.task_id = FromFileText(QByteArray::fromPercentEncoding(task_id));
  const auto start_local = ParseLocal(start), last_local = ParseLocal(last);
  const auto start_ms = ParseMs(start_utc), last_ms = ParseMs(last_utc);
  if (interval.task.isEmpty() || interval.project.isEmpty() || interval.task_id.isEmpty() ||
      !start_local || !last_local || !start_ms || !last_ms || *last_ms < *start_ms) {
    return std::nullopt;
  }
  interval.start = {*start_local, *start_ms};
  interval.last = {*last_local, *last_ms};
  return interval;
}

QByteArray MergeDayLogRecord(const QByteArray& data, const DayLogRecord& record) {
  const DateTime day = EncodeDate(QDate(record.year, record.month, record.day));
  const DateTime start = day + FromMilliseconds(MsOfDay(record.time_start));
  DateTime end = day + FromMilliseconds(MsOfDay(record.time_end));
  if (end < start) end += 1;  // ends at or after midnight

  DayLogRecordReader reader(data);
  DayLogRecordView view;
  while (reader.Next(&view)) {
    if (view.value[kElementTaskId] != QByteArrayView(record.task_id)) continue;
    // A damaged record is left as it is; the interval then gets its own.
    if (view.damaged || !view.present[kElementTimeStart] || !view.present[kElementTimeEnd] ||
        !view.present[kElementTimeDelta]) {
      continue;
    }
    DateTime old_start = 0;
    try {
      if (!Outlasts({record.time_start, record.time_end, record.time_delta},
                    {view.value[kElementTimeStart], view.value[kElementTimeEnd],
                     view.value[kElementTimeDelta]})) {
        return data;
      }
      old_start = day + FromMilliseconds(MsOfDay(view.value[kElementTimeStart]));
    } catch (const ConvertError&) {
      continue;
    }
    const auto offset = [&data](QByteArrayView value) { return value.data() - data.constData(); };
    QByteArray out = data;
    // Begun where the record begins, it is the record: its duration holds the
    // real time, which the wall times cannot tell in the hour shown twice.
    const QByteArray delta = view.value[kElementTimeStart] == QByteArrayView(record.time_start)
                                 ? record.time_delta
                                 : ToFileText(FormatTime(LocalElapsed(old_start, end)));
    // The later element first, so the earlier one's offset still holds.
    out.replace(offset(view.value[kElementTimeDelta]), view.value[kElementTimeDelta].size(), delta);
    out.replace(offset(view.value[kElementTimeEnd]), view.value[kElementTimeEnd].size(),
                record.time_end);
    return out;
  }
  QByteArray out = data;
  // A last line cut off must not swallow the new record.
  if (!out.isEmpty() && !out.endsWith('\n')) out += "\r\n";
  out += ComposeDayLogRecord(record, DayLogForm::kTracker);
  return out;
}

Recovery::Recovery(QString program_folder, DayLog& log, TaskSession& session, LogEdit& log_edit,
                   DayStore& store, const ProjectRates& rates, MessageBoxes& messages)
    : program_folder_(std::move(program_folder)),
      log_(log),
      session_(session),
      log_edit_(log_edit),
      store_(store),
      rates_(rates),
      messages_(messages) {}

QString Recovery::FilePath() const {
  return program_folder_ + QLatin1Char('/') + QLatin1String(kFileName);
}

void Recovery::Sync(const Moment& now) {
  const DayLog& log = log_;
  const TaskSession& session = session_;
  const LogRow* running = nullptr;
  // Paused: the interval ended at the pause and was saved; the pause itself
  // is no work until the user says so, just as Stop while paused drops it.
  if (store_.storage_target() != StorageTarget::kNone && session.TaskRunning() && !log.stopped) {
    const LogRow& last = log.Row(log.row_count() - 1);
    if (!last.task.isEmpty() && !last.project.isEmpty() && !last.task_id.isEmpty()) {
      running = &last;
    }
  }
  if (!running) {
    // A stop whose save failed leaves the interval in memory alone; the file
    // still offers it to the next start should this run end before a save works.
    if (session.day_log_unsaved()) return;
    if (file_exists_ || written_) Remove();
    return;
  }
  if (written_ && written_->task_id == running->task_id && written_->task == running->task &&
      written_->project == running->project &&
      written_->start.utc_ms == log.interval_start.utc_ms) {
    const qint64 since = now.utc_ms - written_->last.utc_ms;
    // A clock set back also rewrites, so the file never claims a future it did not see.
    if (since >= 0 && since < kRefreshMs) return;
  }
  Write({running->task, running->project, running->task_id, log.interval_start, now});
}

void Recovery::Write(const RunningInterval& interval) {
  written_ = interval;
  try {
    WriteFileAtomic(FilePath(), ComposeRecoveryFile(interval));
    file_exists_ = true;
    write_failed_ = false;
  } catch (const FileError& e) {
    if (write_failed_) return;
    write_failed_ = true;
    messages_.Show(QStringLiteral("The running task cannot be kept safe against a crash.\n%1")
                       .arg(e.message()),
                   QString(), MsgIcon::kWarning);
  }
}

void Recovery::Remove() {
  QFile::remove(FilePath());
  file_exists_ = false;
  written_.reset();
}

QString Recovery::KeepAside(const QString& suffix) {
  QString target = FilePath() + suffix;
  for (int n = 1; QFileInfo::exists(target); ++n) {
    target = FilePath() + suffix + QLatin1Char('.') + QString::number(n);
  }
  return QFile::rename(FilePath(), target) ? target : QString();
}

void Recovery::RecoverAtStart() {
  const QString path = FilePath();
  if (!QFileInfo::exists(path)) return;
  std::optional<RunningInterval> interval;
  QString reason;
  try {
    interval = ParseRecoveryFile(ReadWholeFile(path));
  } catch (const FileError& e) {
    reason = QLatin1Char('\n') + e.message();
  }
  if (!interval) {
    const QString kept = KeepAside(QStringLiteral(".damaged"));
    QString text =
        QStringLiteral("The recovery file %1 could not be read; no time was taken from it.%2")
            .arg(path, reason);
    if (!kept.isEmpty()) text += QStringLiteral("\nIt is kept as %1.").arg(kept);
    messages_.Show(text, QString(), MsgIcon::kWarning);
    return;
  }

  const RunningInterval& i = *interval;
  const QString question =
      QStringLiteral(
          "Ravell was not shut down properly. The task %1 (%2) was running from %3 until at "
          "least %4. Keep this time?")
          .arg(ShownText(i.task), ShownText(i.project), ShownMoment(i.start.local),
               ShownMoment(i.last.local));
  if (messages_.Show(question, QString(), MsgIcon::kQuestion, MsgButtons::kYesNo) !=
      MsgResult::kYes) {
    Remove();
    return;
  }
  try {
    // As the rollover splits it day by day: each record ends with its day,
    // and the task goes on from the start of each following day under an id
    // of its own, so a question about time away that held the rollover over
    // several midnights leaves no day between without its part. A whole day
    // is two records split at noon, as the rollover keeps it.
    const auto save_day_part = [&](const QString& task_id, const Moment& from, const Moment& to) {
      const QDate day = DateOf(from.local);
      const Moment noon = MomentOfLocal(EncodeDate(day) + EncodeTime(12, 0, 0));
      if (SplitsAtNoon(from, to, noon)) {
        SavePart(i.task, i.project, task_id, from, noon);
        SavePart(i.task, i.project, PartId(i.task_id, day, 1), noon, to);
      } else {
        SavePart(i.task, i.project, task_id, from, to);
      }
    };
    Moment from = i.start;
    QString task_id = i.task_id;
    for (QDate day = DateOf(i.start.local); day < DateOf(i.last.local); day = day.addDays(1)) {
      const Moment midnight = MomentOfLocal(EncodeDate(day.addDays(1)));
      save_day_part(task_id, from, midnight);
      from = midnight;
      task_id = PartId(i.task_id, day.addDays(1), 0);
    }
    save_day_part(task_id, from, i.last);
  } catch (const Error& e) {
    const QString kept = KeepAside(QStringLiteral(".unsaved"));
    QString text = e.message();
    if (!kept.isEmpty()) text += QStringLiteral("\nThe interval is kept in %1.").arg(kept);
    messages_.Show(text, QString(), MsgIcon::kError);
    return;
  }
  Remove();
}

void Recovery::SavePart(const QString& task, const QString& project, const QString& task_id,
                        const Moment& start, const Moment& end) {
  const QDate day = DateOf(start.local);
  if (day == session_.log_date()) {
    SaveToLoadedDay(task, project, task_id, start, end);
    return;
  }
  // Another day: the tracker holds no log of it, so its file is merged on disk.
  if (UsesNotes(store_.storage_target())) {
    store_.SaveRecordToNotes(task, project, task_id, start.local, end.local);
  }
  if (!store_.WritesDayLog()) return;
  DayLogRecord record;
  record.year = day.year();
  record.month = day.month();
  record.day = day.day();
  record.time_start = ToFileText(FormatTime(start.local));
  record.time_end = ToFileText(FormatTime(end.local));
  record.time_delta = ToFileText(FormatTime(Elapsed(start, end)));
  record.name = ToFileText(task);
  record.project = ToFileText(project);
  record.task_id = ToFileText(task_id);
  record.rate = rates_.StoredRate(project);
  const QString path = DayLogPath(program_folder_, day);
  const QByteArray data = QFileInfo::exists(path) ? ReadWholeFile(path) : QByteArray();
  WriteFileAtomic(path, MergeDayLogRecord(data, record));
}

void Recovery::SaveToLoadedDay(const QString& task, const QString& project, const QString& task_id,
                               const Moment& start, const Moment& end) {
  DayLog& log = log_;
  const DateTime day = EncodeDate(DateOf(start.local));
  for (int r = 0; r < log.row_count(); ++r) {
    LogRow row = log.Row(r);
    const QString row_start = ParseTimeString(row.time_frame, QStringLiteral("TimeStart"));
    const QString row_end = ParseTimeString(row.time_frame, QStringLiteral("TimeEnd"));
    if (row.task_id != task_id || row_start.isEmpty() || row_end.isEmpty()) continue;
    // An automatic save wrote it up to an earlier moment: the same record grows.
    if (!Outlasts({ToFileText(FormatTime(start.local)), ToFileText(FormatTime(end.local)),
                   ToFileText(FormatTime(Elapsed(start, end)))},
                  {ToFileText(row_start), ToFileText(row_end),
                   ToFileText(ParseTimeString(row.time_frame, QStringLiteral("TimeDelta")))})) {
      return;
    }
    const DateTime from = day + ParseTime(row_start);
    // Begun where the part begins, it is the part: its real times tell its length.
    row.time_frame = row_start == FormatTime(start.local) ? TimeFrameText(start, end)
                                                          : TimeFrameText(from, end.local);
    log.SetRow(r, row);
    log.RecountTotalTask(row.project, row.task);
    log.RecountTotalRate();
    log.RecountTotalTime();
    session_.SaveTask(row.task, row.project, end.local, from, task_id);
    return;
  }
  log_edit_.InsertTask(project, task, start.local, end.local, task_id, Elapsed(start, end));
  log.RecountTotalTime();
}

}  // namespace ravell
