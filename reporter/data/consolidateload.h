#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "common/messages.h"
#include "consolidation.h"
#include "logtables.h"
#include "startsnapshot.h"
#include "startupprogress.h"

namespace ravell {

// How the files are read: `readers` threads read and prepare them ahead of
// the loading (none: each when its turn comes), holding at most about
// `read_ahead_bytes` between them (a file's bytes, their escaped copy and
// its prepared records). Any choice gives the same.
struct ConsolidateLoadOptions {
  ConsolidateLoadOptions(int readers_ = 1, qsizetype read_ahead_bytes_ = 4 << 20)
      : readers(readers_), read_ahead_bytes(read_ahead_bytes_) {}
  int readers;
  qsizetype read_ahead_bytes;
  // Called on the reading thread once a file's bytes are taken and before
  // it is looked at again: tests change the file there.
  std::function<void(const QString& path)> after_read;
  // On: ravtotal.xml, whose bytes are all written by the time the records
  // are loaded, is made durable and put in place on a thread of its own
  // (that waits on the disk, not on the processors); the caller goes on and
  // calls FinishConsolidationWrite before it needs the file or `complete`.
  bool write_behind = false;
};

// Consolidates the listed day log files into ravtotal.xml and loads their
// records in one pass: threads of their own read, escape and prepare the
// files and a further one stamps them, while this one writes each to
// ravtotal.xml and stores its records in the walk's order, so the
// consolidated text is never held whole. ravtotal.xml, the records, the
// counts, the sources and what the user is told are exactly those of
// ConsolidateListed followed by LoadLogRecords over its bytes (the returned
// Consolidation holds no bytes). Files whose records are not all as the
// programs write them are loaded, from the first of them on, from their
// concatenation, as the whole consolidated text would be.
Consolidation ConsolidateAndLoad(const QString& program_folder, const DayLogListing& listing,
                                 MessageBoxes& messages, StartupProgress* progress,
                                 RecordTable& log_records, LoadStats* load,
                                 const ConsolidateLoadOptions& options = {});
// The same outcome as ConsolidateAndLoad for a table that holds a snapshot
// whose first `reusable` files are listed as they are (ReadStartSnapshot):
// their records and their bytes in ravtotal.xml are kept, and only the
// files after them are read. nullopt, the table then of no use, where that
// could differ from reading every file (a file after them that cannot be
// read whole or is not all as the programs write it, a record id only its
// bytes tell apart, ravtotal.xml no longer the one the snapshot knows) or
// where they are too large to hold at once (kMostBytesContinued, or a
// quarter of all): consolidate in full then.
std::optional<Consolidation> ContinueConsolidation(const QString& program_folder,
                                                   const DayLogListing& listing,
                                                   const StartSnapshot& snapshot,
                                                   RecordTable& log_records, LoadStats* load,
                                                   const ConsolidateLoadOptions& options = {});
inline constexpr qint64 kMostBytesContinued = 16 << 20;

// Waits for ravtotal.xml written behind the load, then sets `total` and
// `complete` and reports a failure as the load would have; nothing when it
// was written in place.
void FinishConsolidationWrite(Consolidation& consolidation, MessageBoxes& messages);

}  // namespace ravell
