#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace ravell {

class RecordTable;

// A file as it is on disk at one moment.
struct DiskFile {
  bool exists = false;
  QByteArray bytes;
};

// Reads the file now; a file that is not there is read as missing. Throws
// FileError when it is there but cannot be read whole, or is not a file.
DiskFile ReadDiskFile(const QString& path);

// A record the tables took from a file, as it can be found there again.
struct FileRecord {
  QString task_id;
  QDate date;
  bool operator==(const FileRecord&) const = default;
};

// The reporter's picture of the day log files: for each file read, what it
// held when the reporter last read or wrote it, and the records the tables
// took from it. A write-back checks the file against it first, so a day is
// never rewritten from a stale picture (another writer, or the tracker
// closing an interval into a day at midnight).
class LoadedDayFiles {
 public:
  struct Stamp {
    bool exists = false;
    qint64 size = 0;
    QByteArray hash;
    QList<FileRecord> records;
  };
  static Stamp StampOf(const QByteArray& bytes, QList<FileRecord> records);

  void Clear();
  // The day that was today when the files were read: the tracker may have
  // gone on writing it, so it stays the tracker's until the next start.
  void SetLoadDay(const QDate& day) { load_day_ = day; }
  const QDate& load_day() const { return load_day_; }

  void Remember(const QString& path, Stamp stamp);
  // A file never read counts as one that was not there.
  Stamp Known(const QString& path) const;
  // The bytes decide: a file written again with the same bytes is the same.
  bool Unchanged(const QString& path, const DiskFile& now) const;

 private:
  static QString Key(const QString& path);
  QHash<QString, Stamp> files_;
  QDate load_day_;
};

// The records of a day log file's bytes, read as start-up reads them, into a
// table of LogRecords' layout (emptied first).
void LoadDayFileRecords(const QByteArray& bytes, RecordTable& log_records);
// The TaskId and date of every record of such a table, in record order.
QList<FileRecord> FileRecordsOf(const RecordTable& log_records);

}  // namespace ravell
