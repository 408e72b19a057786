#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "consolidation.h"
#include "logtables.h"

namespace ravell {

// What start-up took from the day log files, kept beside ravtotal.xml so
// that a start finding every day log file as it was need not read them
// again. It is trusted only while each file's path, size, times, inode and
// device are the ones it recorded, listed in the same order, ravtotal.xml is
// the file it wrote, and it was written by this version in the same locale
// and time zone; any other doubt means a full consolidation.
struct StartSnapshot {
  int files = 0;
  int lines = 0;
  // With their stats, in the order of the walk. `steady` tells the files it
  // may be trusted for: read whole, and settled by then.
  QList<ConsolidatedFile> sources;
  FileStat total;  // ravtotal.xml
  LoadStats load;
  // As read: every listed file is as it holds it, and no other; else how
  // many of the listed files, from the first, it holds as they are now,
  // each read alone.
  bool unchanged = false;
  int reusable = 0;
};

QString StartSnapshotPath(const QString& program_folder);

// A file changed within this many nanoseconds of being read may change again
// without its times telling: no snapshot vouches for it.
inline constexpr qint64 kSettledNs = 2'000'000'000;

// Whether a snapshot may vouch for a file the files were read at `read_ns`
// (not when the snapshot is written): read whole and unchanged meanwhile,
// and settled by then; one written again within the same tick of the file
// system's clock could keep its size and times.
inline bool Vouches(const ConsolidatedFile& file, qint64 read_ns) {
  return file.steady && file.stat.mtime_ns < read_ns - kSettledNs;
}

// Writes the snapshot of a complete consolidation and its loaded table as
// it is composed, atomically, vouching for the files read at `read_ns` as
// Vouches tells; throws FileError.
void WriteStartSnapshot(const QString& path, const StartSnapshot& snapshot,
                        const RecordTable& log_records, qint64 read_ns);

// Reads a snapshot file into `snapshot` and the table as it goes, and checks
// it against the listing and ravtotal.xml as they are now. False, with the
// table empty, whenever it cannot be trusted, its checksum included, or
// unless every listed file is as it holds it; with `in_part`, unless the
// first one is (`reusable` tells how many are). `compared` is told as soon
// as the day logs are compared with those it holds, before its records are
// read: true when they are all as it holds them.
bool ReadStartSnapshot(const QString& path, const DayLogListing& listing, const FileStat& total_now,
                       StartSnapshot* snapshot, RecordTable& log_records,
                       const std::function<void(bool unchanged)>& compared = nullptr,
                       bool in_part = false);

}  // namespace ravell
