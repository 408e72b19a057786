#pragma once

#include <QString>

#include "common/messages.h"
#include "consolidation.h"
#include "logtables.h"
#include "startupprogress.h"

namespace ravell {

// Consolidates the listed day log files into ravtotal.xml and loads their
// records in one pass: a second thread reads, stamps and escapes each file
// while this one writes it to ravtotal.xml and loads its records, so the
// consolidated text is never held whole. ravtotal.xml, the records, the
// counts, the sources and what the user is told are exactly those of
// ConsolidateListed followed by LoadLogRecords over its bytes (the returned
// Consolidation holds no bytes). Files whose records are not all as the
// programs write them are loaded, from the first of them on, from their
// concatenation, as the whole consolidated text would be.
Consolidation ConsolidateAndLoad(const QString& program_folder, const DayLogListing& listing,
                                 MessageBoxes& messages, StartupProgress* progress,
                                 RecordTable& log_records, LoadStats* load);

}  // namespace ravell
