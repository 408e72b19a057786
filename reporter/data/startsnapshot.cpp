#include "startsnapshot.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "common/atomicfile.h"

#include "version.h"

namespace ravell {

namespace {

constexpr char kMagic[8] = {'R', 'v', 'S', 'n', 'a', 'p', '\r', '\n'};
// Raise whenever what the snapshot holds changes its form.
constexpr qint32 kFormat = 3;

// Finds damage, not tampering: quick over tens of megabytes, taken as the
// bytes pass so that the snapshot is never held whole.
class Checksum {
 public:
  void Add(const char* data, qint64 size) {
    total_ += size;
    while (size > 0) {
      if (pending_ == 0 && size >= 8) {
        quint64 w;
        std::memcpy(&w, data, 8);
        Word(w);
        data += 8;
        size -= 8;
        continue;
      }
      word_[pending_++] = *data++;
      --size;
      if (pending_ == 8) {
        quint64 w;
        std::memcpy(&w, word_, 8);
        Word(w);
        pending_ = 0;
      }
    }
  }
  quint64 Value() const {
    quint64 h = h_ ^ static_cast<quint64>(total_);
    for (int i = 0; i < pending_; ++i) {
      h = (h ^ static_cast<unsigned char>(word_[i])) * 0x100000001B3ULL;
    }
    h ^= h >> 32;
    return h * 0xD6E8FEB86659FD93ULL;
  }

 private:
  void Word(quint64 w) {
    h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ULL;
    h_ ^= h_ >> 29;
  }
  quint64 h_ = 0x243F6A8885A308D3ULL;
  qint64 total_ = 0;
  char word_[8] = {};
  int pending_ = 0;
};

// Writes through the atomic writer a megabyte at a time, summing the bytes.
class SummingWriter : public QIODevice {
 public:
  explicit SummingWriter(AtomicFileWriter& file) : file_(file) { open(QIODevice::WriteOnly); }
  void Flush() {
    file_.Append(buffer_);
    buffer_.clear();
  }
  const Checksum& sum() const { return sum_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    sum_.Add(data, size);
    buffer_.append(data, size);
    if (buffer_.size() >= (1 << 20)) Flush();
    return size;
  }

 private:
  AtomicFileWriter& file_;
  QByteArray buffer_;
  Checksum sum_;
};

// Reads the first `limit` bytes of a file, summing them.
class SummingReader : public QIODevice {
 public:
  SummingReader(QFile& file, qint64 limit) : file_(file), left_(limit) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return left_ + QIODevice::bytesAvailable(); }
  const Checksum& sum() const { return sum_; }

 protected:
  qint64 readData(char* data, qint64 size) override {
    const qint64 n = file_.read(data, std::min(size, left_));
    if (n > 0) {
      sum_.Add(data, n);
      left_ -= n;
    }
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile& file_;
  qint64 left_;
  Checksum sum_;
};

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
  if (in.status() != QDataStream::Ok || n < 0 || n > limit ||
      n > in.device()->bytesAvailable() / 4) {
    return false;
  }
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

void WriteStartSnapshot(const QString& path, const StartSnapshot& snapshot,
                        const RecordTable& log_records) {
  AtomicFileWriter file(path);
  SummingWriter writer(file);
  writer.write(kMagic, sizeof kMagic);
  {
    QDataStream out(&writer);
    out.setVersion(QDataStream::Qt_6_4);
    out << kFormat << Setting() << qint32(snapshot.files) << qint32(snapshot.lines)
        << snapshot.total << qint32(snapshot.sources.size());
    for (const ConsolidatedFile& source : snapshot.sources) {
      out << source.path << qint64(source.begin) << source.stamp.exists << source.stamp.size
          << source.stamp.hash << source.stat;
    }
    out << qint32(snapshot.load.records) << qint32(snapshot.load.skipped)
        << qint32(snapshot.load.decoded);
    WriteInts(out, snapshot.load.source_of_record);
    WriteInts(out, snapshot.load.skipped_in_source);
    log_records.SaveRecords(out);
    log_records.SaveOrders(out);
  }
  char sum[8];
  qToLittleEndian(writer.sum().Value(), sum);
  writer.Flush();
  file.Append(sum, 8);
  file.Commit();
}

bool ReadStartSnapshot(const QString& path, const DayLogListing& listing, const FileStat& total_now,
                       StartSnapshot* snapshot, RecordTable& log_records) {
  log_records.Clear();
  *snapshot = StartSnapshot();
  if (!listing.complete || !total_now.exists || !total_now.regular) return false;
  QFile file(path);
  // Unbuffered: the summing reader buffers; a second buffer would copy every byte again.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  const qint64 body = file.size() - 8;
  if (body < static_cast<qint64>(sizeof kMagic)) return false;
  SummingReader reader(file, body);
  char magic[sizeof kMagic];
  if (reader.read(magic, sizeof magic) != sizeof magic ||
      std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    return false;
  }
  QDataStream in(&reader);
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
    if (records != log_records.record_count() ||
        snapshot->load.source_of_record.size() != static_cast<size_t>(records)) {
      return false;
    }
    for (int source : snapshot->load.source_of_record) {
      if (source < -1 || source >= count) return false;
    }
    return true;
  };
  // Read to its end, and every byte as written.
  char sum[8];
  if (!fits() || reader.bytesAvailable() != 0 || file.read(sum, 8) != 8 ||
      qFromLittleEndian<quint64>(sum) != reader.sum().Value()) {
    log_records.Clear();
    return false;
  }
  return true;
}

}  // namespace ravell
