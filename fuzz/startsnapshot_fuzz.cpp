// The records and key orders of the start-up snapshot as they are read back,
// past its checksum: what a damaged count or text could do to the reader.
#include <QByteArray>
#include <cstdint>

#include "data/logtables.h"
#include "data/rawbytes.h"

using namespace ravell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReporterTables* tables = new ReporterTables;
  RecordTable& table = tables->log_records;
  RawReader in(QByteArrayView(data, static_cast<qsizetype>(size)));
  if (!table.LoadRecords(in) || !table.LoadOrders(in)) return 0;
  // What was taken is walked as the reporter would: every text and order.
  qsizetype chars = 0;
  for (int r = 0; r < table.record_count(); ++r) {
    for (int f = 0; f < table.field_count(); ++f) {
      if (table.fields()[f].type == FieldType::kText && !table.IsNull(r, f)) {
        chars += table.Text(r, f).size();
      }
    }
  }
  for (const QString& order : table.OrderNames()) {
    table.SetOrder(order);
    for (table.First(); !table.Eof(); table.Next()) chars += table.Value(0).toString().size();
  }
  return chars < 0;
}
