/*
 * Keeps a stamp for each day file, keyed by its cleaned absolute path: whether it existed, its
 * size, a Blake2b hash and the records taken from it. A later write can then compare the file's
 * current bytes against that stamp. ReadDiskFile reads the current state, StampOf builds a stamp,
 * Remember stores it and Unchanged compares. LoadDayFileRecords and FileRecordsOf load bytes with
 * the start-up escaping and loader, then take each record's TaskId and date.
 */
#include "loadeddayfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "common/atomicfile.h"
#include "common/error.h"
#include "consolidation.h"
#include "logtables.h"

namespace ravell {

DiskFile ReadDiskFile(const QString& path) {
  const QFileInfo info(path);
  // A dangling symbolic link does not count as missing: it reaches the isFile check and throws.
  if (!info.exists() && !info.isSymLink()) return {};
  if (!info.isFile()) {
    throw FileError(QStringLiteral("Cannot open file \"%1\". It is not a file.").arg(path));
  }
  return {true, ReadWholeFile(path)};
}

namespace {
// Every byte of every day log is hashed at each full start: a cryptographic
// hash several times quicker than SHA-256 over the same bytes.
constexpr QCryptographicHash::Algorithm kStampHash = QCryptographicHash::Blake2b_256;
}  // namespace

LoadedDayFiles::Stamp LoadedDayFiles::StampOf(const QByteArray& bytes, QList<FileRecord> records) {
  Stamp stamp;
  stamp.exists = true;
  stamp.size = bytes.size();
  stamp.hash = QCryptographicHash::hash(bytes, kStampHash);
  stamp.records = std::move(records);
  return stamp;
}

void LoadedDayFiles::Clear() {
  files_.clear();
  load_day_ = QDate();
}

QString LoadedDayFiles::Key(const QString& path) {
  // Start-up and the write-back both name a file from the program folder.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void LoadedDayFiles::Remember(const QString& path, Stamp stamp) {
  files_.insert(Key(path), std::move(stamp));
}

LoadedDayFiles::Stamp LoadedDayFiles::Known(const QString& path) const {
  return files_.value(Key(path));
}

bool LoadedDayFiles::Unchanged(const QString& path, const DiskFile& now) const {
  const Stamp known = Known(path);
  if (known.exists != now.exists) return false;
  if (!now.exists) return true;
  // The hash is computed only when the sizes match. Two missing files count as unchanged.
  return known.size == now.bytes.size() &&
         known.hash == QCryptographicHash::hash(now.bytes, kStampHash);
}

void LoadDayFileRecords(const QByteArray& bytes, RecordTable& log_records) {
  QByteArray escaped;
  AppendEscaped(escaped, bytes.constData(), bytes.size());
  // Without unit starts, the loader keeps no per-source counts and no source_of_record.
  LoadLogRecords(escaped, log_records);
}

QList<FileRecord> FileRecordsOf(const RecordTable& log_records) {
  QList<FileRecord> records;
  records.reserve(log_records.record_count());
  for (int record = 0; record < log_records.record_count(); ++record) {
    // A null TaskId is stored as an empty string, so it compares equal to an empty one.
    records.append({log_records.IsNull(record, log_field::kTaskId)
                        ? QString()
                        : log_records.Text(record, log_field::kTaskId),
                    QDate::fromJulianDay(log_records.Int(record, log_field::kRecordDate))});
  }
  return records;
}

}  // namespace ravell
