#include "consolidation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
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
  for (const ListedFile& listed : folder.files) {
    ++count;
    const QString path = folder.PathOf(listed);
    QFile file(path);
    // Looked at before the open, so a file swapped in afterwards is not steady.
    const FileStat before = listed.is_file ? StatFile(path) : FileStat{};
    // Only regular files are opened: a pipe named *.tl would never end.
    bool read = listed.is_file && file.open(QIODevice::ReadOnly);
    if (read) {
      const qsizetype begin = scan->out->size();
      const QByteArray data = file.readAll();
      read = file.error() == QFileDevice::NoError;
      // What was taken, whole or not: a write-back compares the file with it.
      if (scan->copied) {
        const bool steady =
            before.regular && before.size == data.size() && StatFile(path) == before;
        scan->copied->append({path, begin, LoadedDayFiles::StampOf(data, {}), before, steady});
      }
      AppendEscaped(*scan->out, data.constData(), data.size());
      scan->lines += static_cast<int>(std::count(data.begin(), data.end(), '\r'));
    }
    if (!read) {
      if (scan->messages) {
        scan->messages->Show(QStringLiteral("Error in getfiles with ") + path);
      }
      return count;
    }
    if (scan->meter) scan->meter->Advance();
  }
  return count;
}

struct Subfolder {
  QString name;
  bool link = false;
};

struct FolderListing {
  std::vector<Subfolder> subfolders;
  QList<ListedFile> day_logs;
};

bool EndsWithTl(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 3 && name[n - 3] == '.' && (name[n - 2] | 0x20) == 't' && (name[n - 1] | 0x20) == 'l';
}

// "<day log>.XXXXXX": what a save killed before its rename leaves.
bool MayBeDayLogTemporary(const char* name) {
  const size_t n = std::strlen(name);
  return n > 10 && name[n - 7] == '.' && std::memcmp(name + n - 10, ".tl", 3) == 0;
}

// One pass over a folder's entries, each kind in name order, looking at no
// more than it must: the entry's type mostly comes with its name, and only
// day logs are looked at (their stamps decide whether the snapshot may be
// trusted). Broken links and other non-folders named *.tl count as day log
// files, so that they are reported rather than missed. A folder that cannot
// be listed, or whose listing breaks off, is reported too: it would look
// empty and its records would silently be left out; so is an entry whose
// name the file name encoding cannot give back.
FolderListing ListFolder(const QString& folder, LogScan* scan) {
  FolderListing listing;
  const auto report = [&] {
    if (scan->messages) scan->messages->Show(QStringLiteral("Error in getfiles with ") + folder);
  };
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
    report();
    return listing;
  }
  QStringList unnamed;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        listing = FolderListing();
        unnamed.clear();
        report();
      }
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool folder_entry = entry->d_type == DT_DIR;
    bool link = entry->d_type == DT_LNK;
    const bool day_log = EndsWithTl(name);
    // Noted only: a link or an entry of unknown type so named may still be
    // a folder to walk.
    if (!day_log && !folder_entry && MayBeDayLogTemporary(name)) {
      const QString decoded = QFile::decodeName(name);
      if (QFile::encodeName(decoded) == QByteArrayView(name))
        scan->temporaries << folder + u'/' + decoded;
    }
    if (!day_log && !folder_entry && !link && entry->d_type != DT_UNKNOWN) continue;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        folder_entry = S_ISDIR(st.st_mode);
        link = S_ISLNK(st.st_mode);
      }
    }
    // What a link leads to, as a folder or as a file to open.
    bool target_folder = false, target_file = false;
    if (link) {
      struct stat st;
      if (::fstatat(fd, name, &st, 0) == 0) {
        target_folder = S_ISDIR(st.st_mode);
        target_file = S_ISREG(st.st_mode);
      }
    }
    if (!folder_entry && !target_folder && !day_log) continue;
    QString decoded = QFile::decodeName(name);
    // Everything after the listing finds a file by its decoded path: a name
    // that does not encode back to its bytes would reach another file, or
    // none. It is reported, and never read.
    if (QFile::encodeName(decoded) != QByteArrayView(name)) {
      unnamed << std::move(decoded);
    } else if (folder_entry || target_folder) {
      listing.subfolders.push_back({std::move(decoded), link});
    } else {
      ListedFile file;
      file.name = std::move(decoded);
      file.stat = StatFileIn(fd, name);
      file.is_file = link ? target_file : file.stat.regular;
      listing.day_logs.append(std::move(file));
    }
  }
  ::closedir(dir);
  unnamed.sort();
  for (const QString& name : unnamed) {
    if (scan->messages) {
      scan->messages->Show(QStringLiteral("Error in getfiles with ") + folder + u'/' + name);
    }
  }
  std::sort(listing.subfolders.begin(), listing.subfolders.end(),
            [](const Subfolder& a, const Subfolder& b) { return a.name < b.name; });
  std::sort(listing.day_logs.begin(), listing.day_logs.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return listing;
}

int HandleDayLogFiles(const QString& folder, QList<ListedFile> day_logs, LogScan* scan) {
  LogFolderFiles listed{folder, std::move(day_logs)};
  if (!scan->count_only) return CopyFolderFiles(listed, scan);
  const int count = static_cast<int>(listed.files.size());
  if (count > 0) scan->found.append(std::move(listed));
  return count;
}

// `canonical` is the folder's path with links resolved: only a linked folder
// can lead back to one already walked.
int WalkSubfolders(const QString& folder, const FolderListing& listing, const QString& canonical,
                   LogScan* scan) {
  int count = 0;
  for (const Subfolder& sub : listing.subfolders) {
    const QString path = folder + u'/' + sub.name;
    const QString inner_canonical =
        sub.link ? QFileInfo(path).canonicalFilePath() : canonical + u'/' + sub.name;
    if (inner_canonical.isEmpty() || scan->visited.contains(inner_canonical)) continue;
    scan->visited.insert(inner_canonical);
    FolderListing inner = ListFolder(path, scan);
    count += HandleDayLogFiles(path, std::move(inner.day_logs), scan);
    count += WalkSubfolders(path, inner, inner_canonical, scan);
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
  FolderListing listing = ListFolder(folder, scan);
  return WalkSubfolders(folder, listing, canonical, scan);
}

DayLogListing ListDayLogs(const QString& program_folder, MessageBoxes& messages) {
  NotingMessages noting(messages);
  LogScan counting;
  counting.messages = &noting;
  DayLogListing listing;
  listing.count = ScanLogFolder(program_folder + QStringLiteral("/Log"), &counting);
  listing.found = std::move(counting.found);
  listing.temporaries = std::move(counting.temporaries);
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
  result.bytes += kTotalHead;
  LogScan copying;
  copying.count_only = false;
  copying.out = &result.bytes;
  copying.messages = &noting;
  copying.meter = &meter;
  copying.copied = &result.sources;
  result.files = CopyDayLogFiles(listing.found, &copying);
  result.lines = copying.lines;
  result.bytes += kTotalTail;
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
