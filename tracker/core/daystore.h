#pragma once

#include <QDate>
#include <QString>

#include "common/datetime.h"
#include "common/settings.h"

namespace ravell {

class NotesLink;

// Where the day's records are kept: the day log file and, with the Notes
// storage targets, the Notes link. The application object implements it, so
// the session, the log editing and the planning save through one place.
class DayStore {
 public:
  virtual ~DayStore() = default;

  virtual StorageTarget storage_target() const = 0;
  // Whether saves rewrite the day log file.
  virtual bool WritesDayLog() const = 0;
  // Rewrites the day log file of the day the log holds; throws FileError.
  virtual void SaveToXML(const QDate& day) = 0;
  // The log (just emptied) begins the day: a new day's file starts empty; a
  // file the day has already (a record put on it beforehand) is loaded, so
  // the next save keeps its records. Never truncates a file.
  virtual void BeginDayLog(const QDate& day) = 0;
  // A record's change for the Notes link; a refusal is reported, not thrown.
  virtual void SaveRecordToNotes(const QString& task, const QString& project,
                                 const QString& task_id, DateTime time_start,
                                 DateTime time_end) = 0;
  virtual void DeleteRecordFromNotes(const QString& task_id) = 0;
  // The loaded Notes link, or null.
  virtual NotesLink* notes() = 0;
};

}  // namespace ravell
