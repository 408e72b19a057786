/*
 * Writes and reads the start snapshot file. The file holds the magic bytes, the format number and
 * the Setting strings, then the counts and ravtotal.xml's stat, then one entry per source file.
 * After those come the load statistics and arrays, the record table's records and orders, and an
 * 8-byte little-endian checksum of the body. Reading mirrors writing field by field, so both sides
 * must change together and kFormat must be raised. ReadStartSnapshot checks each part against the
 * current listing and ravtotal.xml stat, and calls `compared` after the source entries but before
 * the records are loaded.
 */
#include "startsnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/atomicfile.h"
#include "rawbytes.h"

#include "version.h"

namespace ravell {

namespace {

// Compared byte for byte before anything else; the body is the file size minus these 8 bytes and
// the trailing 8-byte sum.
constexpr char kMagic[8] = {'R', 'v', 'S', 'n', 'a', 'p', '\r', '\n'};
// Raise whenever what the snapshot holds changes its form. Written as the
// machine holds it: one of the other byte order reads another number.
constexpr qint32 kFormat = 6;

// What start-up's reading depends on besides the files: the program that
// read them and the locale and time zone it read them in.
QStringList Setting() {
  // The default QLocale is the current one, so a change of locale or time zone alters this list
  // and makes ReadStartSnapshot refuse the file.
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

// ReadStat must read these in the same order and widths: two 1-byte flags, then five 8-byte
// values.
void WriteStat(RawWriter& out, const FileStat& s) {
  out.Value<quint8>(s.exists);
  out.Value<quint8>(s.regular);
  out.Value(s.size);
  out.Value(s.mtime_ns);
  out.Value(s.ctime_ns);
  out.Value(s.inode);
  out.Value(s.device);
}
FileStat ReadStat(RawReader& in) {
  FileStat s;
  s.exists = in.Value<quint8>() != 0;
  s.regular = in.Value<quint8>() != 0;
  s.size = in.Value<qint64>();
  s.mtime_ns = in.Value<qint64>();
  s.ctime_ns = in.Value<qint64>();
  s.inode = in.Value<quint64>();
  s.device = in.Value<quint64>();
  return s;
}

// `path` is `name` in `folder`, compared without composing it.
bool IsPathOf(const QString& path, const QString& folder, const QString& name) {
  const QStringView view(path);
  // Example: folder "/a/logs" and name "x.tl" need a path of length 7+1+4=12, with '/' at index 7
  // and "x.tl" after it.
  return view.size() == folder.size() + 1 + name.size() && view.startsWith(folder) &&
         view[folder.size()] == u'/' && view.sliced(folder.size() + 1) == name;
}

}  // namespace

QString StartSnapshotPath(const QString& program_folder) {
  return program_folder + QStringLiteral("/ravtotal.snapshot");
}

void WriteStartSnapshot(const QString& path, const StartSnapshot& snapshot,
                        const RecordTable& log_records, qint64 read_ns) {
  AtomicFileWriter file(path);
  file.Append(kMagic, sizeof kMagic);
  RawWriter out(file);
  out.Value(kFormat);
  out.Texts(Setting());
  out.Value<qint32>(snapshot.files);
  out.Value<qint32>(snapshot.lines);
  WriteStat(out, snapshot.total);
  // The reader requires this count to equal `files` and, unless reading in part, the listing's
  // count.
  out.Value<qint32>(static_cast<qint32>(snapshot.sources.size()));
  for (const ConsolidatedFile& source : snapshot.sources) {
    out.Text(source.path);
    out.Value<qint64>(source.begin);
    out.Value<quint8>(source.stamp.exists);
    out.Value<qint64>(source.stamp.size);
    out.Value<qint32>(static_cast<qint32>(source.stamp.hash.size()));
    // The length prefix lets the reader take only hashes of 1 to 64 bytes.
    out.Bytes(source.stamp.hash.constData(), source.stamp.hash.size());
    WriteStat(out, source.stat);
    out.Value<qint32>(source.lines);
    out.Value<quint8>(source.alone);
    // The byte written is Vouches, not `steady` itself, so a reader's `steady` means the file was
    // settled when read.
    out.Value<quint8>(Vouches(source, read_ns));
  }
  out.Value<qint32>(snapshot.load.records);
  out.Value<qint32>(snapshot.load.skipped);
  out.Value<qint32>(snapshot.load.decoded);
  const auto ints = [&out](const std::vector<int>& values) {
    out.Array(values.data(), static_cast<qint64>(values.size()));
  };
  ints(snapshot.load.source_of_record);
  ints(snapshot.load.skipped_in_source);
  ints(snapshot.load.decoded_in_source);
  log_records.SaveRecords(out);
  log_records.SaveOrders(out);
  // The sum is appended straight to the file, outside `out`, so it follows the whole body and is
  // not part of what it sums.
  out.Flush();
  char sum[8];
  qToLittleEndian(out.sum().Value(), sum);
  file.Append(sum, 8);
  file.Commit();
}

bool ReadStartSnapshot(const QString& path, const DayLogListing& listing, const FileStat& total_now,
                       StartSnapshot* snapshot, RecordTable& log_records,
                       const std::function<void(bool unchanged)>& compared, bool in_part) {
  // Cleared first, so every early false return leaves the table and snapshot empty; records are
  // loaded only near the end.
  log_records.Clear();
  *snapshot = StartSnapshot();
  if (!listing.complete || !total_now.exists || !total_now.regular) return false;
  // A plain descriptor: no QObject, so a worker thread may read it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Closes the descriptor on every return path.
  const auto closing = qScopeGuard([fd] { ::close(fd); });
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  // Example: a 100-byte file gives a body of 100-8-8=84; a negative body means the file is too
  // short to hold magic and sum.
  const qint64 body = qint64{st.st_size} - 8 - static_cast<qint64>(sizeof kMagic);
  char magic[sizeof kMagic];
  if (body < 0 || ::read(fd, magic, sizeof magic) != sizeof magic ||
      std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    return false;
  }
  // Bounded to the body, so the trailing sum is never read as data; left() must reach 0 at the
  // end.
  RawReader in(fd, body);
  if (in.Value<qint32>() != kFormat || !in.ok()) return false;
  const QStringList setting = in.Texts();
  const qint32 files = in.Value<qint32>();
  const qint32 lines = in.Value<qint32>();
  snapshot->total = ReadStat(in);
  const qint32 count = in.Value<qint32>();
  if (!in.ok() || setting != Setting() || snapshot->total != total_now || files != count ||
      (!in_part && count != listing.count) || !in.Fits(count, 1, 1 << 26)) {
    return false;
  }
  snapshot->files = files;
  snapshot->lines = lines;
  // The files as the listing found them, looked at as it went: the same
  // ones in the same order, none changed since, up to the first that is not.
  std::vector<std::pair<const LogFolderFiles*, const ListedFile*>> listed;
  listed.reserve(static_cast<size_t>(listing.count));
  for (const LogFolderFiles& folder : listing.found) {
    for (const ListedFile& file : folder.files) listed.emplace_back(&folder, &file);
  }
  // The flattened folders must account for exactly listing.count files, or positional comparison
  // would misalign.
  if (listed.size() != static_cast<size_t>(listing.count)) return false;
  snapshot->sources.reserve(count);
  // Leading files as they are now; of them, those read alone.
  int same = 0, alone = 0;
  for (qint32 i = 0; i < count; ++i) {
    ConsolidatedFile source;
    source.path = in.Text();
    source.begin = in.Value<qint64>();
    source.stamp.exists = in.Value<quint8>() != 0;
    source.stamp.size = in.Value<qint64>();
    const qint32 hash = in.Value<qint32>();
    // Hash bytes are read only for a length from 1 to 64.
    if (in.Fits(hash, 1, 64)) {
      source.stamp.hash.resize(hash);
      in.Bytes(source.stamp.hash.data(), hash);
    }
    source.stat = ReadStat(in);
    source.lines = in.Value<qint32>();
    source.alone = in.Value<quint8>() != 0;
    source.steady = in.Value<quint8>() != 0;
    if (!in.ok()) return false;
    // An entry is compared only while every earlier one matched. Example: with five listed files
    // where entry 2 differs, same stops at 2; alone grows only while each matched file was also
    // read alone.
    if (same == i && i < listing.count) {
      const auto [folder, file] = listed[static_cast<size_t>(i)];
      if (IsPathOf(source.path, folder->folder, file->name) && source.stat.regular &&
          file->stat == source.stat && source.steady) {
        same = i + 1;
        if (alone == i && source.alone) alone = i + 1;
      }
    }
    // Without in_part, the first mismatch refuses the snapshot.
    if (same != i + 1 && !in_part) return false;
    snapshot->sources.append(std::move(source));
  }
  const bool all = same == count && count == listing.count;
  // Told only once the rest has passed its checks too.
  const int reusable = all ? count : alone;
  // In part, at least the first file must be reusable.
  if (!all && (!in_part || reusable == 0)) return false;
  // Called before the records are read; the caller may block here.
  if (compared) compared(all);
  snapshot->load.records = in.Value<qint32>();
  snapshot->load.skipped = in.Value<qint32>();
  snapshot->load.decoded = in.Value<qint32>();
  if (!in.Array(&snapshot->load.source_of_record, 1 << 26) ||
      !in.Array(&snapshot->load.skipped_in_source, count) ||
      !in.Array(&snapshot->load.decoded_in_source, count) || !log_records.LoadRecords(in) ||
      !log_records.LoadOrders(in)) {
    log_records.Clear();
    return false;
  }
  const auto fits = [&] {
    const int records = snapshot->load.records;
    if (records != log_records.record_count() ||
        snapshot->load.source_of_record.size() != static_cast<size_t>(records) ||
        snapshot->load.skipped_in_source.size() != static_cast<size_t>(count) ||
        snapshot->load.decoded_in_source.size() != static_cast<size_t>(count)) {
      return false;
    }
    for (int source : snapshot->load.source_of_record) {
      // -1 is accepted, as a record of no source; any other value must index a source.
      if (source < -1 || source >= count) return false;
    }
    return true;
  };
  // Read to its end, and every byte as written.
  char sum[8];
  // Every body byte must be consumed and the stored sum must match the one RawReader accumulated.
  if (!fits() || !in.ok() || in.left() != 0 || ::read(fd, sum, 8) != 8 ||
      qFromLittleEndian<quint64>(sum) != in.sum().Value()) {
    log_records.Clear();
    return false;
  }
  snapshot->unchanged = all;
  snapshot->reusable = reusable;
  return true;
}

}  // namespace ravell
