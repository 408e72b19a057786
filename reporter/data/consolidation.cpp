#include "consolidation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/atomicfile.h"
#include "common/error.h"

namespace ravell {

ProgressMeter::ProgressMeter(StartupProgress* progress, int maximum)
    : progress_(progress), maximum_(maximum) {
  if (progress_) progress_->SetRange(maximum);
  Report();
}

void ProgressMeter::Report() {
  if (progress_) progress_->SetPosition(std::min(position_, maximum_));
  // About two hundred visible steps over the whole range.
  next_ = position_ + std::max(1, maximum_ / 200);
}

void ProgressMeter::Finish() {
  position_ = std::max(position_, maximum_);
  Report();
}

namespace {

// The bytes 0x80 and above: eight at a time, summed per byte lane for up
// to 255 words, then added up.
qsizetype CountHighBytes(const char* p, qsizetype size) {
  constexpr quint64 kHighBits = 0x8080808080808080ULL, kLanes = 0x00FF00FF00FF00FFULL;
  qsizetype count = 0;
  const char* const end = p + size;
  while (end - p >= 8) {
    quint64 sums = 0;
    for (int n = 0; n < 255 && end - p >= 8; ++n, p += 8) {
      quint64 w;
      std::memcpy(&w, p, 8);
      sums += (w & kHighBits) >> 7;
    }
    const quint64 pairs = (sums & kLanes) + ((sums >> 8) & kLanes);
    count += static_cast<qsizetype>((pairs * 0x0001000100010001ULL) >> 48);
  }
  for (; p < end; ++p) count += static_cast<unsigned char>(*p) >= 0x80;
  return count;
}

}  // namespace

void AppendEscaped(QByteArray& out, const char* data, qsizetype size) {
  constexpr quint64 kHighBits = 0x8080808080808080ULL;
  // Counted first, so the room is taken once and filled in place.
  const qsizetype high = CountHighBytes(data, size);
  const qsizetype begin = out.size();
  const qsizetype need = begin + size + 4 * high;
  // Grows by doubling: appending file after file must not copy the whole
  // consolidated text each time.
  if (out.capacity() < need) out.reserve(std::max(need, 2 * out.capacity()));
  if (high == 0) {
    out.append(data, size);
    return;
  }
  out.resize(need);
  char* o = out.data() + begin;
  const char* run = data;
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    // Names are mostly ASCII: skip eight bytes at a time while no high bit is set.
    quint64 word;
    while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & kHighBits) == 0)) p += 8;
    const char* const stop = std::min(p + 8, end);
    while (p < stop && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (p == stop) continue;
    std::memcpy(o, run, static_cast<size_t>(p - run));
    o += p - run;
    o[0] = '^';
    o[1] = '_';
    o[2] = static_cast<char>(static_cast<unsigned char>(*p) - 0x80);
    o[3] = '_';
    o[4] = '^';
    o += 5;
    run = ++p;
  }
  std::memcpy(o, run, static_cast<size_t>(end - run));
}

QByteArray UnescapeText(const QByteArray& text) {
  if (!text.contains("^_")) return text;
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    // Only a whole group is turned back, so a name that merely holds "^_"
    // keeps its bytes.
    if (i + 4 < n && text[i] == '^' && text[i + 1] == '_' && text[i + 3] == '_' &&
        text[i + 4] == '^') {
      out += static_cast<char>(static_cast<unsigned char>(text[i + 2]) + 0x80);
      i += 5;
    } else {
      out += text[i++];
    }
  }
  return out;
}

namespace {

FileStat FromStat(const struct stat& st) {
  FileStat stat;
  stat.exists = true;
  stat.regular = S_ISREG(st.st_mode);
  stat.size = st.st_size;
  stat.mtime_ns = qint64{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stat.ctime_ns = qint64{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  stat.inode = st.st_ino;
  stat.device = st.st_dev;
  return stat;
}

}  // namespace

FileStat StatFile(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return FileStat();
  return FromStat(st);
}

FileStat StatFileIn(int folder_fd, const char* name) {
  struct stat st;
  if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return FileStat();
  return FromStat(st);
}

FileStat StatOpenFile(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileStat();
  return FromStat(st);
}

namespace {

// Tells whether anything was reported.
class NotingMessages : public MessageBoxes {
 public:
  explicit NotingMessages(MessageBoxes& inner) : inner_(inner) {}
  MsgResult Show(const QString& text, const QString& caption, MsgIcon icon,
                 MsgButtons buttons) override {
    shown = true;
    return inner_.Show(text, caption, icon, buttons);
  }
  bool shown = false;

 private:
  MessageBoxes& inner_;
};

// Copies one folder's day log files; the first that cannot be read ends it.
int CopyFolderFiles(const LogFolderFiles& folder, LogScan* scan) {
  int count = 0;
  for (const QFileInfo& info : folder.files) {
    ++count;
    QFile file(info.filePath());
    // Looked at before the open, so a file swapped in afterwards is not steady.
    const FileStat before = info.isFile() ? StatFile(info.filePath()) : FileStat{};
    // Only regular files are opened: a pipe named *.tl would never end.
    bool read = info.isFile() && file.open(QIODevice::ReadOnly);
    if (read) {
      const qsizetype begin = scan->out->size();
      const QByteArray data = file.readAll();
      read = file.error() == QFileDevice::NoError;
      // What was taken, whole or not: a write-back compares the file with it.
      if (scan->copied) {
        const bool steady =
            before.regular && before.size == data.size() && StatFile(info.filePath()) == before;
        scan->copied->append(
            {info.filePath(), begin, LoadedDayFiles::StampOf(data, {}), before, steady});
      }
      AppendEscaped(*scan->out, data.constData(), data.size());
      scan->lines += static_cast<int>(std::count(data.begin(), data.end(), '\r'));
    }
    if (!read) {
      if (scan->messages) {
        scan->messages->Show(QStringLiteral("Error in getfiles with ") + folder.folder + u'/' +
                             info.fileName());
      }
      return count;
    }
    if (scan->meter) scan->meter->Advance();
  }
  return count;
}

struct FolderListing {
  QFileInfoList subfolders;
  QFileInfoList day_logs;
};

// Each name is taken once, not at every comparison.
void SortByName(QFileInfoList& infos) {
  std::vector<std::pair<QString, QFileInfo>> named;
  named.reserve(static_cast<size_t>(infos.size()));
  for (QFileInfo& info : infos) named.emplace_back(info.fileName(), std::move(info));
  std::sort(named.begin(), named.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (qsizetype i = 0; i < infos.size(); ++i) {
    infos[i] = std::move(named[static_cast<size_t>(i)].second);
  }
}

// One pass over a folder's entries, each kind in name order. Broken links and
// other non-folders named *.tl count as day log files, so that they are
// reported rather than missed. A folder that cannot be listed is reported
// too: it would look empty and its records would silently be left out.
FolderListing ListFolder(const QString& folder, LogScan* scan) {
  FolderListing listing;
  if (!QFileInfo(folder).isReadable()) {
    if (scan->messages) scan->messages->Show(QStringLiteral("Error in getfiles with ") + folder);
    return listing;
  }
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    QFileInfo info = it.fileInfo();
    if (info.isDir()) {
      listing.subfolders.append(std::move(info));
    } else if (info.fileName().endsWith(QLatin1String(".tl"), Qt::CaseInsensitive)) {
      listing.day_logs.append(std::move(info));
    }
  }
  SortByName(listing.subfolders);
  SortByName(listing.day_logs);
  return listing;
}

int HandleDayLogFiles(const QString& folder, QFileInfoList day_logs, LogScan* scan) {
  LogFolderFiles listed{folder, std::move(day_logs)};
  if (!scan->count_only) return CopyFolderFiles(listed, scan);
  const int count = static_cast<int>(listed.files.size());
  if (count > 0) scan->found.append(std::move(listed));
  return count;
}

// `canonical` is the folder's path with links resolved: only a linked folder
// can lead back to one already walked.
int WalkSubfolders(const FolderListing& listing, const QString& canonical, LogScan* scan) {
  int count = 0;
  for (const QFileInfo& sub : listing.subfolders) {
    const QString inner_canonical =
        sub.isSymLink() ? sub.canonicalFilePath() : canonical + u'/' + sub.fileName();
    if (inner_canonical.isEmpty() || scan->visited.contains(inner_canonical)) continue;
    scan->visited.insert(inner_canonical);
    const FolderListing inner = ListFolder(sub.filePath(), scan);
    count += HandleDayLogFiles(sub.filePath(), inner.day_logs, scan);
    count += WalkSubfolders(inner, inner_canonical, scan);
  }
  return count;
}

}  // namespace

int CopyDayLogFiles(const QList<LogFolderFiles>& found, LogScan* scan) {
  int count = 0;
  for (const LogFolderFiles& folder : found) count += CopyFolderFiles(folder, scan);
  return count;
}

int ScanLogFolder(const QString& folder, LogScan* scan) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty()) return 0;  // no such folder
  scan->visited.insert(canonical);
  return WalkSubfolders(ListFolder(folder, scan), canonical, scan);
}

QStringList DayLogListing::Paths() const {
  QStringList paths;
  for (const LogFolderFiles& folder : found) {
    for (const QFileInfo& info : folder.files) paths << info.filePath();
  }
  return paths;
}

DayLogListing ListDayLogs(const QString& program_folder, MessageBoxes& messages) {
  NotingMessages noting(messages);
  LogScan counting;
  counting.messages = &noting;
  DayLogListing listing;
  listing.count = ScanLogFolder(program_folder + QStringLiteral("/Log"), &counting);
  listing.found = std::move(counting.found);
  listing.complete = !noting.shown;
  return listing;
}

void ShowNoLogFiles(MessageBoxes& messages, StartupProgress* progress) {
  if (progress) progress->Hide();
  messages.Show(QString::fromLatin1(kNoLogFilesText), QString(), MsgIcon::kWarning);
}

Consolidation ConsolidateListed(const QString& program_folder, const DayLogListing& listing,
                                MessageBoxes& messages, StartupProgress* progress) {
  Consolidation result;
  NotingMessages noting(messages);
  ProgressMeter meter(progress, listing.count);
  result.bytes += "<RAVTotal>\r\n";
  LogScan copying;
  copying.count_only = false;
  copying.out = &result.bytes;
  copying.messages = &noting;
  copying.meter = &meter;
  copying.copied = &result.sources;
  result.files = CopyDayLogFiles(listing.found, &copying);
  result.lines = copying.lines;
  result.bytes += "</RAVTotal>\r\n";
  meter.Finish();

  const QString path = program_folder + QStringLiteral("/ravtotal.xml");
  try {
    WriteFileAtomic(path, result.bytes);
    result.total = StatFile(path);
  } catch (const FileError& error) {
    noting.Show(error.message(), QString(), MsgIcon::kError, MsgButtons::kOk);
  }
  result.complete =
      listing.complete && !noting.shown && result.total.exists && result.files == listing.count;
  return result;
}

Consolidation ConsolidateDayLogs(const QString& program_folder, MessageBoxes& messages,
                                 StartupProgress* progress) {
  const DayLogListing listing = ListDayLogs(program_folder, messages);
  if (listing.count == 0) {
    ShowNoLogFiles(messages, progress);
    return Consolidation();
  }
  return ConsolidateListed(program_folder, listing, messages, progress);
}

}  // namespace ravell
