#include "startsnapshot.h"

#include <QBuffer>
#include <QDataStream>
#include <QLocale>
#include <QTimeZone>
#include <QtEndian>
#include <cstring>

#include "version.h"

namespace ravell {

namespace {

constexpr char kMagic[8] = {'R', 'v', 'S', 'n', 'a', 'p', '\r', '\n'};
// Raise whenever what the snapshot holds changes its form.
constexpr qint32 kFormat = 2;

// Finds damage, not tampering: quick over tens of megabytes.
quint64 Checksum(const char* data, qsizetype size) {
  quint64 h = 0x243F6A8885A308D3ULL ^ static_cast<quint64>(size);
  qsizetype i = 0;
  for (; i + 8 <= size; i += 8) {
    quint64 w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  }
  for (; i < size; ++i) {
    h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001B3ULL;
  }
  h ^= h >> 32;
  return h * 0xD6E8FEB86659FD93ULL;
}

// What start-up's reading depends on besides the files: the program that
// read them and the locale and time zone it read them in.
QStringList Setting() {
  const QLocale locale;
  return {QStringLiteral("%1.%2.%3.%4")
              .arg(kVersionMajor)
              .arg(kVersionMinor)
              .arg(kVersionRelease)
              .arg(kVersionBuild),
          QString::fromLatin1(RAVELL_LOAD_CODE_HASH),
          locale.name(),
          locale.amText(),
          locale.pmText(),
          locale.decimalPoint(),
          QString::fromUtf8(QTimeZone::systemTimeZoneId()),
          QString::fromLocal8Bit(qgetenv("TZ"))};
}

QDataStream& operator<<(QDataStream& out, const FileStat& s) {
  return out << s.exists << s.regular << s.size << s.mtime_ns << s.ctime_ns << s.inode << s.device;
}
QDataStream& operator>>(QDataStream& in, FileStat& s) {
  return in >> s.exists >> s.regular >> s.size >> s.mtime_ns >> s.ctime_ns >> s.inode >> s.device;
}

void WriteInts(QDataStream& out, const std::vector<int>& values) {
  out << qint64(values.size());
  for (int v : values) out << qint32(v);
}
bool ReadInts(QDataStream& in, std::vector<int>* values, qint64 limit) {
  qint64 n = 0;
  in >> n;
  if (in.status() != QDataStream::Ok || n < 0 || n > limit) return false;
  values->resize(static_cast<size_t>(n));
  for (int& v : *values) {
    qint32 x = 0;
    in >> x;
    v = x;
  }
  return in.status() == QDataStream::Ok;
}

}  // namespace

QString StartSnapshotPath(const QString& program_folder) {
  return program_folder + QStringLiteral("/ravtotal.snapshot");
}

QByteArray ComposeStartSnapshot(const StartSnapshot& snapshot, const RecordTable& log_records) {
  QByteArray bytes(kMagic, sizeof kMagic);
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_6_4);
    out << kFormat << Setting() << qint32(snapshot.files) << qint32(snapshot.lines)
        << snapshot.total << qint32(snapshot.sources.size());
    for (const ConsolidatedFile& file : snapshot.sources) {
      out << file.path << qint64(file.begin) << file.stamp.exists << file.stamp.size
          << file.stamp.hash << file.stat;
    }
    out << qint32(snapshot.load.records) << qint32(snapshot.load.skipped)
        << qint32(snapshot.load.decoded);
    WriteInts(out, snapshot.load.source_of_record);
    WriteInts(out, snapshot.load.skipped_in_source);
    log_records.SaveRecords(out);
    log_records.SaveOrders(out);
  }
  char sum[8];
  qToLittleEndian(Checksum(bytes.constData(), bytes.size()), sum);
  bytes.append(sum, 8);
  return bytes;
}

bool ReadStartSnapshot(const QByteArray& bytes, const DayLogListing& listing,
                       const FileStat& total_now, StartSnapshot* snapshot,
                       RecordTable& log_records) {
  log_records.Clear();
  *snapshot = StartSnapshot();
  if (bytes.size() < static_cast<qsizetype>(sizeof kMagic) + 8 ||
      std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) {
    return false;
  }
  const qsizetype body = bytes.size() - 8;
  if (qFromLittleEndian<quint64>(bytes.constData() + body) != Checksum(bytes.constData(), body)) {
    return false;
  }
  if (!listing.complete || !total_now.exists || !total_now.regular) return false;

  QByteArray data = QByteArray::fromRawData(bytes.constData(), body);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(sizeof kMagic);
  QDataStream in(&buffer);
  in.setVersion(QDataStream::Qt_6_4);
  qint32 format = 0;
  QStringList setting;
  qint32 files = 0, lines = 0, count = 0;
  in >> format;
  if (in.status() != QDataStream::Ok || format != kFormat) return false;
  in >> setting >> files >> lines >> snapshot->total >> count;
  if (in.status() != QDataStream::Ok || setting != Setting() || snapshot->total != total_now ||
      count != listing.count || files != count) {
    return false;
  }
  snapshot->files = files;
  snapshot->lines = lines;
  // The same files in the same order, none changed since.
  const QStringList paths = listing.Paths();
  for (qint32 i = 0; i < count; ++i) {
    ConsolidatedFile file;
    qint64 begin = 0;
    in >> file.path >> begin >> file.stamp.exists >> file.stamp.size >> file.stamp.hash >>
        file.stat;
    file.begin = begin;
    file.steady = true;
    if (in.status() != QDataStream::Ok || file.path != paths.value(i) || !file.stat.regular ||
        StatFile(file.path) != file.stat) {
      return false;
    }
    snapshot->sources.append(std::move(file));
  }
  qint32 records = 0, skipped = 0, decoded = 0;
  in >> records >> skipped >> decoded;
  snapshot->load.records = records;
  snapshot->load.skipped = skipped;
  snapshot->load.decoded = decoded;
  if (!ReadInts(in, &snapshot->load.source_of_record, 1 << 26) ||
      !ReadInts(in, &snapshot->load.skipped_in_source, count) || !log_records.LoadRecords(in) ||
      !log_records.LoadOrders(in)) {
    log_records.Clear();
    return false;
  }
  const auto fits = [&] {
    if (!in.atEnd() || records != log_records.record_count() ||
        snapshot->load.source_of_record.size() != static_cast<size_t>(records)) {
      return false;
    }
    for (int source : snapshot->load.source_of_record) {
      if (source < -1 || source >= count) return false;
    }
    return true;
  };
  if (!fits()) {
    log_records.Clear();
    return false;
  }
  return true;
}

}  // namespace ravell
