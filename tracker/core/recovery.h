#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

#include "common/clock.h"
#include "common/daylogrecord.h"

namespace ravell {

class DayLog;
class DayStore;
class LogEdit;
class MessageBoxes;
class ProjectRates;
class TaskSession;

// The running task's interval as the recovery file keeps it: what a crash
// would otherwise take with it.
struct RunningInterval {
  QString task;
  QString project;
  QString task_id;
  Moment start;
  Moment last;  // the last moment it was known to run
};

// The file's bytes: one key=value line each, CR LF. Names keep their bytes;
// only "%", CR and LF are written as %25, %0D and %0A so a line stays a line.
QByteArray ComposeRecoveryFile(const RunningInterval& interval);
// nullopt when the data is not a whole file as written (damaged, cut off, or
// ending before it started).
std::optional<RunningInterval> ParseRecoveryFile(const QByteArray& data);

// A day log's bytes with one interval of the record: the record of the same
// id (an automatic save wrote it up to an earlier moment) grows to it when the
// interval holds more, by the longer duration when both begin at the same
// time, else by the later end; without such a record it is added at the end.
// Every other byte stays as it was.
QByteArray MergeDayLogRecord(const QByteArray& data, const DayLogRecord& record);

// Keeps the running interval on disk while a task runs, so a crash loses at
// most the last minute, and offers it back at the next start.
class Recovery {
 public:
  static constexpr const char* kFileName = "ravell.recovery";
  // The file's moment of "last running" is refreshed this often, never more.
  static constexpr qint64 kRefreshMs = 60 * 1000;

  Recovery(QString program_folder, DayLog& log, TaskSession& session, LogEdit& log_edit,
           DayStore& store, const ProjectRates& rates, MessageBoxes& messages);

  QString FilePath() const;

  // Brings the file in step with the session: written when a task starts
  // running and then once a minute, removed when none runs (stop, pause,
  // shutdown). Cheap when nothing changed: called on every tick.
  void Sync(const Moment& now);

  // Start-up, after today's records were loaded: a file left by a crash is
  // offered to the user and saved into the day it belongs to, or dropped.
  void RecoverAtStart();

 private:
  void Write(const RunningInterval& interval);
  void Remove();
  // Saves one day's part of the interval; throws Error.
  void SavePart(const QString& task, const QString& project, const QString& task_id,
                const Moment& start, const Moment& end);
  void SaveToLoadedDay(const QString& task, const QString& project, const QString& task_id,
                       const Moment& start, const Moment& end);
  // Renames the file aside so the next run neither loses nor repeats it; gives the new path.
  QString KeepAside(const QString& suffix);

  QString program_folder_;
  DayLog& log_;
  TaskSession& session_;
  LogEdit& log_edit_;
  DayStore& store_;
  const ProjectRates& rates_;
  MessageBoxes& messages_;
  // What was last written (or tried): the file holds it while file_exists_.
  std::optional<RunningInterval> written_;
  bool file_exists_ = false;
  bool write_failed_ = false;  // said once until a write works again
};

}  // namespace ravell
