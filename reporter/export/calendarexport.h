#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include "data/recordtable.h"

namespace ravell {

// A calendar file of log records (iCalendar): one event per record of the
// table's view, in view order. The records' local times are read in `zone`
// and written in UTC, so any calendar lays them over the right hours without
// a zone table of ours. `stamp` is when the file is made. Lines end with
// CR LF and fold at 75 octets; texts are UTF-8 with each byte that is not
// valid UTF-8 shown as U+FFFD.
QByteArray ComposeCalendarExport(const RecordTable& table, const QTimeZone& zone,
                                 const QDateTime& stamp);

}  // namespace ravell
