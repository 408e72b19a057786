#include "consolidateload.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "common/atomicfile.h"
#include "common/error.h"

namespace ravell {

namespace {

// One day log file as read.
struct FileRead {
  QString path;
  bool opened = false;  // bytes were taken, whole or not
  QString failure;      // the message; the folder's later files are skipped
  QByteArray data;
  FileStat stat;
  bool steady = false;
};

FileRead ReadDayLog(const LogFolderFiles& folder, const QFileInfo& info) {
  FileRead file;
  file.path = info.filePath();
  QFile in(file.path);
  // Only regular files are opened: a pipe named *.tl would never end.
  bool read = info.isFile() && in.open(QIODevice::ReadOnly);
  if (read) {
    file.stat = StatFile(file.path);
    file.data = in.readAll();
    read = in.error() == QFileDevice::NoError;
    file.opened = true;
    file.steady =
        file.stat.regular && file.stat.size == file.data.size() && StatFile(file.path) == file.stat;
  }
  if (!read) {
    file.failure =
        QStringLiteral("Error in getfiles with ") + folder.folder + u'/' + info.fileName();
  }
  return file;
}

QByteArray Escaped(const QByteArray& data) {
  const bool high = std::any_of(data.begin(), data.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!high) return data;
  QByteArray out;
  AppendEscaped(out, data.constData(), data.size());
  return out;
}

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
    changed_.notify_one();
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
  static constexpr qsizetype kBehind = 16 << 20;
  struct Job {
    int index;
    QByteArray data;
  };
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || done_; });
      if (queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      // Each file's own entry, which no other thread touches meanwhile.
      stamps_[static_cast<size_t>(job.index)] = LoadedDayFiles::StampOf(job.data, {});
      lock.lock();
      queued_bytes_ -= job.data.size();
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
                                 RecordTable& log_records, LoadStats* load) {
  Consolidation result;
  bool shown = false;
  const auto show = [&](const QString& text, MsgIcon icon = MsgIcon::kNone) {
    shown = true;
    messages.Show(text, QString(), icon, MsgButtons::kOk);
  };
  qsizetype expected = 0;
  for (const LogFolderFiles& folder : listing.found) {
    for (const QFileInfo& info : folder.files) expected += info.size();
  }
  LogRecordsLoader loader(log_records, nullptr, listing.count);
  log_records.Reserve(static_cast<int>(expected / 150));  // about one record per line

  const QString path = program_folder + QStringLiteral("/ravtotal.xml");
  std::unique_ptr<AtomicFileWriter> total;
  QString write_error;
  const auto write = [&](const QByteArray& bytes) {
    if (!total) return;
    try {
      total->Append(bytes);
    } catch (const FileError& error) {
      write_error = error.message();
      total.reset();
    }
  };
  try {
    total = std::make_unique<AtomicFileWriter>(path);
  } catch (const FileError& error) {
    write_error = error.message();
  }
  const QByteArray head = "<RAVTotal>\r\n", tail = "</RAVTotal>\r\n";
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
    for (const LogFolderFiles& folder : listing.found) {
      for (const QFileInfo& info : folder.files) {
        FileRead file = ReadDayLog(folder, info);
        ++result.files;
        if (file.opened) {
          result.sources.append({file.path, offset, {}, file.stat, file.steady});
          const int source = static_cast<int>(result.sources.size()) - 1;
          stamper.Take(source, file.data);
          result.lines += static_cast<int>(std::count(file.data.begin(), file.data.end(), '\r'));
          const QByteArray escaped = Escaped(file.data);
          write(escaped);
          if (rest_first < 0 && !loader.AddIfWritten(escaped, source)) rest_first = source;
          if (rest_first >= 0) {
            rest_starts.push_back(rest.size());
            rest += escaped;
          }
          offset += escaped.size();
        }
        if (!file.failure.isEmpty()) {
          show(file.failure);
          break;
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
  if (rest_first >= 0) {
    rest += tail;
    loader.AddSources(rest, rest_starts, rest_first);
  }
  meter.Finish();

  if (total) {
    try {
      total->Commit();
      result.total = StatFile(path);
    } catch (const FileError& error) {
      write_error = error.message();
    }
  }
  if (!write_error.isEmpty()) show(write_error, MsgIcon::kError);
  result.complete =
      listing.complete && !shown && result.total.exists && result.files == listing.count;
  *load = loader.Finish();
  load->skipped_in_source.resize(static_cast<size_t>(result.sources.size()));
  return result;
}

}  // namespace ravell
