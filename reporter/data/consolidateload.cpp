#include "consolidateload.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/atomicfile.h"
#include "common/error.h"

namespace ravell {

namespace {

// One day log file as read.
struct FileRead {
  QString path;
  bool opened = false;      // bytes were taken, whole or not
  bool read_whole = false;  // up to the end, without an error
  QString failure;          // the message; the folder's later files are skipped
  QByteArray data;
  FileStat stat;
  bool steady = false;
  // Filled by Prepare.
  int lines = 0;
  QByteArray escaped;
  bool written = false;  // its records, prepared, read as the whole text would
  std::vector<PreparedRecord> records;
  std::exception_ptr error;  // what reading it on a thread of its own raised
  // What it holds in memory once prepared: its bytes, their escaped copy
  // when that is one of its own, and its prepared records (larger than the
  // bytes they come from).
  qsizetype Held() const {
    const qsizetype copy = escaped.constData() == data.constData() ? 0 : escaped.size();
    return data.size() + copy + static_cast<qsizetype>(records.capacity() * sizeof(PreparedRecord));
  }
};

// Reads from `fd` up to the end of the file into `data`, of which `done`
// bytes are taken; false on an error.
bool ReadToEnd(int fd, QByteArray& data, qsizetype& done) {
  for (;;) {
    if (done == data.size()) data.resize(2 * data.size() + 4096);
    const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    done += n;
  }
}

// The folder whose files are being read, open, so each file is opened by
// its name alone rather than by walking its whole path again.
class OpenFolder {
 public:
  OpenFolder() = default;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() { Close(); }
  // -1 when it cannot be opened: its files are then opened by their paths.
  int Of(const LogFolderFiles& folder) {
    if (folder_ != &folder) {
      Close();
      folder_ = &folder;
      fd_ =
          ::open(QFile::encodeName(folder.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return fd_;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const LogFolderFiles* folder_ = nullptr;
  int fd_ = -1;
};

// The usual case: a plain file, opened by its name in its open folder. It
// is looked at as opened, before its bytes are taken, and by its name
// afterwards: steady when both agree, so a file changed or swapped in
// meanwhile is not. The first look sizes the read, and when the second
// finds the file as it was, having taken exactly its size is its end.
// Returns false when the file is anything else (a link, gone, not
// readable): it is then read by path, as it always was.
bool ReadPlainDayLog(int folder_fd, const ListedFile& listed, FileRead& file,
                     const ConsolidateLoadOptions& options) {
  if (folder_fd < 0) return false;
  const QByteArray name = QFile::encodeName(listed.name);
  // Not through a link, and without waiting: a pipe swapped in since the
  // listing is refused below instead of blocking the read.
  const int fd =
      ::openat(folder_fd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const FileStat before = StatOpenFile(fd);
  if (!before.regular) {
    ::close(fd);
    return false;
  }
  file.stat = before;
  file.data.resize(before.size + 1);
  qsizetype done = 0;
  bool read = true;
  // Up to the size seen, one more byte asked for: a file that grew shows.
  while (done < before.size) {
    const ssize_t n =
        ::read(fd, file.data.data() + done, static_cast<size_t>(file.data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read = n == 0;
      break;
    }
    done += n;
  }
  if (options.after_read) options.after_read(file.path);
  if (read) {
    file.steady = done == before.size && StatFileIn(folder_fd, name.constData()) == before;
    // Not as it was: read on to wherever the end is now.
    if (!file.steady && done >= before.size) read = ReadToEnd(fd, file.data, done);
  }
  file.data.truncate(done);
  ::close(fd);
  file.opened = true;
  file.read_whole = read;
  return true;
}

FileRead ReadDayLog(const LogFolderFiles& folder, const ListedFile& listed, OpenFolder& open_folder,
                    const ConsolidateLoadOptions& options) {
  FileRead file;
  file.path = folder.PathOf(listed);
  // Only regular files are opened: a pipe named *.tl would never end.
  bool read = listed.is_file && ReadPlainDayLog(open_folder.Of(folder), listed, file, options);
  if (read) {
    read = file.read_whole;
  } else {
    const QByteArray name = QFile::encodeName(file.path);
    // Taken before the open: a file swapped in after it then differs from
    // the second look below, so its bytes are never trusted as steady.
    if (listed.is_file) file.stat = StatFile(file.path);
    const int fd = listed.is_file ? ::open(name.constData(), O_RDONLY | O_CLOEXEC) : -1;
    read = fd >= 0;
    if (read) {
      // Read to the end, whatever the size said: the file may be growing.
      file.data.resize(file.stat.size + 1);
      qsizetype done = 0;
      read = ReadToEnd(fd, file.data, done);
      file.data.truncate(done);
      ::close(fd);
      file.opened = true;
      if (options.after_read) options.after_read(file.path);
      file.steady = file.stat.regular && file.stat.size == file.data.size() &&
                    StatFile(file.path) == file.stat;
    }
  }
  if (!read) {
    file.failure = QStringLiteral("Error in getfiles with ") + file.path;
  }
  return file;
}

// The CR bytes of a day log (one per record), and whether it has a byte the
// escape rule changes: one pass, eight bytes at a time.
struct ByteCounts {
  int lines = 0;
  bool high = false;
};
ByteCounts CountBytes(const QByteArray& data) {
  constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7FULL, kCr = 0x0D0D0D0D0D0D0D0DULL;
  ByteCounts counts;
  constexpr quint64 kLanes = 0x00FF00FF00FF00FFULL;
  quint64 high = 0;
  const char* p = data.constData();
  const char* const end = p + data.size();
  // Counted per byte lane, up to 255 words at a time, then added up: a
  // popcount per word costs more where it is no single instruction.
  while (end - p >= 8) {
    quint64 sums = 0;
    for (int n = 0; n < 255 && end - p >= 8; ++n, p += 8) {
      quint64 w;
      std::memcpy(&w, p, 8);
      high |= w;
      // Exactly the bytes equal to CR get their top bit.
      const quint64 x = w ^ kCr;
      const quint64 zero = ~(((x & kLow7) + kLow7) | x | kLow7);
      sums += zero >> 7;
    }
    const quint64 pairs = (sums & kLanes) + ((sums >> 8) & kLanes);
    counts.lines += static_cast<int>((pairs * 0x0001000100010001ULL) >> 48);
  }
  for (; p < end; ++p) {
    high |= static_cast<unsigned char>(*p);
    counts.lines += *p == '\r';
  }
  counts.high = (high & 0x8080808080808080ULL) != 0;
  return counts;
}

// What a file's bytes give before they are written and stored: the CR
// count, the escaped bytes and, when `records` is set, the records.
void Prepare(FileRead& file, bool records) {
  if (!file.opened) return;
  const ByteCounts counts = CountBytes(file.data);
  file.lines = counts.lines;
  file.escaped = file.data;
  if (counts.high) {
    file.escaped.clear();
    AppendEscaped(file.escaped, file.data.constData(), file.data.size());
  }
  // About one record per line.
  if (records) file.records.reserve(static_cast<size_t>(counts.lines) + 1);
  file.written = records && PrepareWritten(file.escaped, &file.records);
}

// Reads and prepares the day log files ahead of the loading on threads of
// their own, and hands them over in the walk's order whatever the threads'
// pace: thread k takes files k, k + n, k + 2n, ... Without threads each
// file is read when asked for.
class ReadAhead {
 public:
  struct Item {
    const LogFolderFiles* folder;
    const ListedFile* file;
  };
  ReadAhead(std::vector<Item> items, const ConsolidateLoadOptions& options)
      : items_(std::move(items)),
        options_(options),
        lanes_(static_cast<size_t>(std::max(0, options.readers))),
        lane_bytes_(
            std::max<qsizetype>(1, options.read_ahead_bytes / std::max(1, options.readers))) {
    for (size_t k = 0; k < lanes_.size(); ++k) {
      lanes_[k].thread = std::thread([this, k] { Run(k); });
    }
  }
  ~ReadAhead() {
    for (Lane& lane : lanes_) {
      {
        std::lock_guard lock(lane.mutex);
        lane.stop = true;
      }
      lane.room.notify_one();
    }
    for (Lane& lane : lanes_) lane.thread.join();
  }
  // Records are no longer wanted: from here on the files are concatenated.
  void StopRecords() { records_ = false; }
  // File `next_` of the walk.
  FileRead Next() {
    const size_t index = next_++;
    if (lanes_.empty()) return ReadOne(index, folder_);
    Lane& lane = lanes_[index % lanes_.size()];
    std::unique_lock lock(lane.mutex);
    while (lane.files.empty()) {
      lane.taker_waits = true;
      lane.ready.wait(lock);
    }
    lane.taker_waits = false;
    if (lane.files.front().error) std::rethrow_exception(lane.files.front().error);
    FileRead file = std::move(lane.files.front());
    lane.files.pop_front();
    lane.bytes -= file.Held();
    // The reader is woken once there is room for a good part, not per file.
    const bool wake = lane.reader_waits && lane.bytes <= lane_bytes_ / 2;
    lock.unlock();
    if (wake) lane.room.notify_one();
    return file;
  }

 private:
  // Files handed over in batches: a thread woken per file would cost more
  // than reading it.
  static constexpr size_t kBatch = 16;
  struct Lane {
    std::mutex mutex;
    std::condition_variable ready, room;
    std::deque<FileRead> files;
    qsizetype bytes = 0;
    bool stop = false;
    bool taker_waits = false, reader_waits = false;
    OpenFolder folder;  // the reading thread's own
    std::thread thread;
  };
  FileRead ReadOne(size_t index, OpenFolder& folder) {
    const Item& item = items_[index];
    FileRead file = ReadDayLog(*item.folder, *item.file, folder, options_);
    Prepare(file, records_);
    return file;
  }
  void Run(size_t k) {
    Lane& lane = lanes_[k];
    const size_t step = lanes_.size();
    for (size_t index = k; index < items_.size(); index += step) {
      FileRead file;
      bool failed = false;
      try {
        file = ReadOne(index, lane.folder);
      } catch (...) {
        // Raised where the loading asks for this file, as without threads.
        file = FileRead();
        file.error = std::current_exception();
        failed = true;
      }
      std::unique_lock lock(lane.mutex);
      // One file may always wait, however large.
      while (!lane.stop && lane.bytes >= lane_bytes_) {
        lane.reader_waits = true;
        lane.room.wait(lock);
      }
      lane.reader_waits = false;
      if (lane.stop) return;
      lane.bytes += file.Held();
      lane.files.push_back(std::move(file));
      // Woken for a batch, when this thread is about to wait, or at the end.
      const bool wake =
          lane.taker_waits && (failed || lane.files.size() >= kBatch || lane.bytes >= lane_bytes_ ||
                               index + step >= items_.size());
      lock.unlock();
      if (wake) lane.ready.notify_one();
      if (failed) return;
    }
  }

  const std::vector<Item> items_;
  const ConsolidateLoadOptions options_;
  OpenFolder folder_;  // without threads
  std::vector<Lane> lanes_;
  const qsizetype lane_bytes_;
  std::atomic<bool> records_ = true;
  size_t next_ = 0;
};

// Stamps the files' bytes on a thread of its own while the records are
// loaded; the loading never waits for it. Should it fall behind by more
// than a few megabytes, the caller stamps the file itself.
class Stamper {
 public:
  explicit Stamper(int files) : stamps_(static_cast<size_t>(files)), thread_([this] { Run(); }) {}
  ~Stamper() { Finish(); }
  // Stamps file `index` (below the count given), here when the thread is
  // behind.
  void Take(int index, const QByteArray& data) {
    std::unique_lock lock(mutex_);
    if (queued_bytes_ > kBehind) {
      lock.unlock();
      stamps_[static_cast<size_t>(index)] = LoadedDayFiles::StampOf(data, {});
      return;
    }
    queued_bytes_ += data.size();
    queue_.push_back({index, data});
    // Woken for a batch, not for each small file.
    if (queued_bytes_ >= kBatch) changed_.notify_one();
  }
  // Waits for the stamps: each file's own afterwards.
  std::vector<LoadedDayFiles::Stamp>& Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
    return stamps_;
  }

 private:
  static constexpr qsizetype kBehind = 2 << 20;
  static constexpr qsizetype kBatch = 1 << 20;
  struct Job {
    int index;
    QByteArray data;
  };
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return queued_bytes_ >= kBatch || done_; });
      if (queue_.empty()) return;
      // The whole batch, then sleep until the next.
      std::deque<Job> batch;
      batch.swap(queue_);
      lock.unlock();
      qsizetype bytes = 0;
      for (Job& job : batch) {
        // Each file's own entry, which no other thread touches meanwhile.
        stamps_[static_cast<size_t>(job.index)] = LoadedDayFiles::StampOf(job.data, {});
        bytes += job.data.size();
      }
      batch.clear();
      lock.lock();
      queued_bytes_ -= bytes;
    }
  }

  std::vector<LoadedDayFiles::Stamp> stamps_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  qsizetype queued_bytes_ = 0;
  bool done_ = false;
  std::thread thread_;  // last: starts once the rest is there
};

}  // namespace

Consolidation ConsolidateAndLoad(const QString& program_folder, const DayLogListing& listing,
                                 MessageBoxes& messages, StartupProgress* progress,
                                 RecordTable& log_records, LoadStats* load,
                                 const ConsolidateLoadOptions& options) {
  Consolidation result;
  bool shown = false;
  const auto show = [&](const QString& text, MsgIcon icon = MsgIcon::kNone) {
    shown = true;
    messages.Show(text, QString(), icon, MsgButtons::kOk);
  };
  std::optional<LogRecordsLoader> loader(std::in_place, log_records, nullptr, listing.count);

  const QString path = program_folder + QStringLiteral("/ravtotal.xml");
  std::unique_ptr<AtomicFileWriter> total;
  QString write_error;
  // A megabyte at a time, straight from the files' own bytes: a write per
  // small file would cost more than it, and so would copying them together.
  QList<QByteArray> pending;
  qsizetype pending_bytes = 0;
  const auto flush = [&] {
    if (!total) return;
    try {
      total->Append(pending);
    } catch (const FileError& error) {
      write_error = error.message();
      total.reset();
    }
    pending.clear();
    pending_bytes = 0;
  };
  const auto write = [&](const QByteArray& bytes) {
    if (!total) return;
    pending.append(bytes);
    pending_bytes += bytes.size();
    if (pending_bytes >= (1 << 20)) flush();
  };
  try {
    total = std::make_unique<AtomicFileWriter>(path);
  } catch (const FileError& error) {
    write_error = error.message();
  }
  const QByteArray head = kTotalHead, tail = kTotalTail;
  write(head);
  qsizetype offset = head.size();

  ProgressMeter meter(progress, listing.count);
  // From the first file that does not read on its own, the rest is loaded
  // from its concatenation, as the whole text would be.
  QByteArray rest;
  std::vector<qsizetype> rest_starts;
  int rest_first = -1;
  {
    Stamper stamper(listing.count);
    std::vector<ReadAhead::Item> items;
    items.reserve(static_cast<size_t>(listing.count));
    for (const LogFolderFiles& folder : listing.found) {
      for (const ListedFile& file : folder.files) items.push_back({&folder, &file});
    }
    ReadAhead ahead(std::move(items), options);
    // After a file that cannot be read, the rest of its folder is skipped.
    const LogFolderFiles* failed = nullptr;
    for (const LogFolderFiles& folder : listing.found) {
      for (qsizetype i = 0; i < folder.files.size(); ++i) {
        FileRead file = ahead.Next();
        if (failed == &folder) continue;
        ++result.files;
        if (file.opened) {
          result.sources.append({file.path, offset, {}, file.stat, file.steady});
          const int source = static_cast<int>(result.sources.size()) - 1;
          stamper.Take(source, file.data);
          result.lines += file.lines;
          write(file.escaped);
          if (rest_first < 0) {
            if (file.written) {
              loader->AddPrepared(file.records, source);
            } else {
              rest_first = source;
              ahead.StopRecords();
            }
          }
          if (rest_first >= 0) {
            rest_starts.push_back(rest.size());
            rest += file.escaped;
          }
          result.sources.last().lines = file.lines;
          result.sources.last().alone = rest_first < 0;
          offset += file.escaped.size();
        }
        if (!file.failure.isEmpty()) {
          show(file.failure);
          failed = &folder;
          continue;
        }
        meter.Advance();
      }
    }
    std::vector<LoadedDayFiles::Stamp>& stamps = stamper.Finish();
    for (qsizetype i = 0; i < result.sources.size(); ++i) {
      result.sources[i].stamp = std::move(stamps[static_cast<size_t>(i)]);
    }
  }
  write(tail);
  flush();
  if (rest_first >= 0) {
    rest += tail;
    loader->AddSources(rest, rest_starts, rest_first);
    rest = QByteArray();
  }
  meter.Finish();

  // Complete but for the write, which FinishConsolidationWrite adds.
  result.complete = listing.complete && !shown && result.files == listing.count;
  if (!total || !write_error.isEmpty()) {
    result.writing = std::async(std::launch::deferred, [write_error] {
      return Consolidation::Written{write_error, {}};
    });
  } else {
    const auto commit = [total = std::shared_ptr<AtomicFileWriter>(std::move(total)), path] {
      try {
        total->Commit();
        return Consolidation::Written{QString(), StatFile(path)};
      } catch (const FileError& error) {
        return Consolidation::Written{error.message(), {}};
      }
    };
    result.writing =
        std::async(options.write_behind ? std::launch::async : std::launch::deferred, commit);
  }
  if (!options.write_behind) FinishConsolidationWrite(result, messages);
  *load = loader->Finish();
  loader.reset();
  // The files read ahead and the loader's caches leave the heap full of
  // free room, which would stay resident beside what is built next: it is
  // handed back now, so the start's peak is what it holds.
  malloc_trim(0);
  load->skipped_in_source.resize(static_cast<size_t>(result.sources.size()));
  load->decoded_in_source.resize(static_cast<size_t>(result.sources.size()));
  return result;
}

std::optional<Consolidation> ContinueConsolidation(const QString& program_folder,
                                                   const DayLogListing& listing,
                                                   const StartSnapshot& snapshot,
                                                   RecordTable& log_records, LoadStats* load,
                                                   const ConsolidateLoadOptions& options) {
  const int kept = snapshot.reusable;
  const int count = listing.count;
  const QList<ConsolidatedFile>& old_sources = snapshot.sources;
  const LoadStats& old_load = snapshot.load;
  if (kept <= 0 || kept > count || kept > old_sources.size() ||
      old_load.skipped_in_source.size() != static_cast<size_t>(old_sources.size()) ||
      old_load.decoded_in_source.size() != static_cast<size_t>(old_sources.size())) {
    return std::nullopt;
  }
  const QByteArray head = kTotalHead, tail = kTotalTail;
  const QString path = program_folder + QStringLiteral("/ravtotal.xml");

  // The kept files' bytes are taken from the ravtotal.xml the snapshot was
  // made with, up to where the first file not kept began (or its tail).
  const int old_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (old_fd < 0) return std::nullopt;
  auto old_total = std::shared_ptr<int>(new int(old_fd), [](int* fd) {
    ::close(*fd);
    delete fd;
  });
  const FileStat old_stat = StatOpenFile(old_fd);
  const qint64 kept_end =
      kept < old_sources.size() ? old_sources[kept].begin : old_stat.size - tail.size();
  if (old_stat != snapshot.total || kept_end < head.size() || kept_end > old_stat.size ||
      old_sources[0].begin != head.size()) {
    return std::nullopt;
  }
  if (kept == old_sources.size()) {
    char end[16];
    if (::pread(old_fd, end, static_cast<size_t>(tail.size()), kept_end) != tail.size() ||
        QByteArrayView(end, tail.size()) != tail) {
      return std::nullopt;
    }
  }

  // The records of the kept files: those of the first sources, in order.
  const std::vector<int>& source_of_record = old_load.source_of_record;
  size_t records = 0;
  while (records < source_of_record.size() && source_of_record[records] >= 0 &&
         source_of_record[records] < kept) {
    if (records > 0 && source_of_record[records] < source_of_record[records - 1]) {
      return std::nullopt;
    }
    ++records;
  }
  for (size_t r = records; r < source_of_record.size(); ++r) {
    if (source_of_record[r] < kept) return std::nullopt;
  }

  // The files after them, all read before any record is stored: whether
  // they can be continued from depends on all of them.
  std::vector<ReadAhead::Item> items;
  for (const LogFolderFiles& folder : listing.found) {
    for (const ListedFile& file : folder.files) items.push_back({&folder, &file});
  }
  items.erase(items.begin(), items.begin() + kept);
  // They are all held at once: a start that would read most files anyway
  // reads them as a full one does, a piece at a time.
  qint64 bytes = 0, all = 0;
  for (const ReadAhead::Item& item : items) bytes += item.file->stat.size;
  for (const ConsolidatedFile& source : old_sources) all += source.stat.size;
  if (bytes > std::max(kMostBytesContinued, all / 4)) return std::nullopt;
  std::vector<FileRead> reads;
  reads.reserve(items.size());
  {
    ConsolidateLoadOptions read_options = options;
    read_options.readers = std::min<int>(options.readers, static_cast<int>(items.size()));
    ReadAhead ahead(items, read_options);
    for (size_t i = 0; i < items.size(); ++i) {
      FileRead file = ahead.Next();
      if (!file.failure.isEmpty() || !file.opened || !file.read_whole || !file.written) {
        return std::nullopt;
      }
      reads.push_back(std::move(file));
    }
  }

  LoadStats so_far;
  so_far.records = static_cast<int>(records);
  so_far.source_of_record.assign(source_of_record.begin(),
                                 source_of_record.begin() + static_cast<qsizetype>(records));
  for (int source = 0; source < kept; ++source) {
    so_far.skipped += old_load.skipped_in_source[static_cast<size_t>(source)];
    so_far.decoded += old_load.decoded_in_source[static_cast<size_t>(source)];
    so_far.skipped_in_source.push_back(old_load.skipped_in_source[static_cast<size_t>(source)]);
    so_far.decoded_in_source.push_back(old_load.decoded_in_source[static_cast<size_t>(source)]);
  }
  log_records.KeepFirstRecords(static_cast<int>(records));
  if (log_records.record_count() != static_cast<int>(records)) return std::nullopt;
  LogRecordsLoader loader(log_records, count, std::move(so_far));
  std::vector<const std::vector<PreparedRecord>*> prepared;
  for (const FileRead& file : reads) prepared.push_back(&file.records);
  if (!loader.MeetHeldTaskIds(prepared)) return std::nullopt;

  Consolidation result;
  result.files = count;
  result.sources = old_sources.mid(0, kept);
  for (const ConsolidatedFile& source : result.sources) result.lines += source.lines;
  qsizetype offset = kept_end;
  QList<QByteArray> added;
  for (FileRead& file : reads) {
    const int source = static_cast<int>(result.sources.size());
    loader.AddPrepared(file.records, source);
    ConsolidatedFile copied{file.path, offset, LoadedDayFiles::StampOf(file.data, {}), file.stat,
                            file.steady};
    copied.lines = file.lines;
    copied.alone = true;
    result.sources.append(std::move(copied));
    result.lines += file.lines;
    offset += file.escaped.size();
    added.append(std::move(file.escaped));
    file = FileRead();
  }
  added.append(tail);
  *load = loader.Finish();
  result.complete = listing.complete;

  const auto write = [old_total, kept_end, added = std::move(added), path] {
    try {
      AtomicFileWriter total(path);
      // The kept bytes a piece at a time: the file may be large.
      QByteArray piece(1 << 20, Qt::Uninitialized);
      for (qint64 at = 0; at < kept_end;) {
        const ssize_t n =
            ::pread(*old_total, piece.data(),
                    static_cast<size_t>(std::min<qint64>(piece.size(), kept_end - at)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          return Consolidation::Written{
              QStringLiteral("Cannot read %1: %2")
                  .arg(QDir::toNativeSeparators(path),
                       n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                             : QStringLiteral("it ended early")),
              {}};
        }
        total.Append(piece.constData(), n);
        at += n;
      }
      total.Append(added);
      total.Commit();
      return Consolidation::Written{QString(), StatFile(path)};
    } catch (const FileError& error) {
      return Consolidation::Written{error.message(), {}};
    }
  };
  result.writing = std::async(options.write_behind ? std::launch::async : std::launch::deferred,
                              std::move(write));
  return result;
}

void FinishConsolidationWrite(Consolidation& consolidation, MessageBoxes& messages) {
  if (!consolidation.writing.valid()) return;
  const Consolidation::Written written = consolidation.writing.get();
  consolidation.total = written.total;
  if (!written.failure.isEmpty()) {
    messages.Show(written.failure, QString(), MsgIcon::kError, MsgButtons::kOk);
  }
  consolidation.complete =
      consolidation.complete && written.failure.isEmpty() && written.total.exists;
}

}  // namespace ravell
