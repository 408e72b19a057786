/*
 * Builds a delimited text export in memory: an optional titles line from the visible columns, then
 * one line per record in the table's view. Every title and value is converted with ToFileText
 * before it is appended.
 */
#include "textexport.h"

#include "common/textcodec.h"

namespace ravell {

QByteArray ComposeTextExport(const RecordTable& table, const QList<ExportColumn>& columns,
                             bool insert_titles, const QString& delimiter) {
  const QByteArray separator = ToFileText(delimiter);
  const QByteArray line_end("\r\n");
  QByteArray bytes;
  if (insert_titles) {
    for (const ExportColumn& column : columns) {
      if (column.visible) bytes += ToFileText(column.title) + separator;
    }
    bytes += line_end;
  }
  QList<int> fields;
  // Indexes are looked up once for every column, hidden ones included, so fields[i] always lines
  // up with columns[i].
  for (const ExportColumn& column : columns) fields << table.FieldIndex(column.field);
  for (const int record : table.ViewRecords()) {
    for (int i = 0; i < columns.size(); ++i) {
      if (!columns[i].visible) continue;
      bytes += ToFileText(ExportValueText(table, record, fields[i]));
      if (i != columns.size() - 1) bytes += separator;
    }
    bytes += line_end;
  }
  return bytes;
}

}  // namespace ravell
