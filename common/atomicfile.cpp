#include "atomicfile.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "error.h"

namespace ravell {

AtomicFileWriter::AtomicFileWriter(const QString& path, FileAccess access) : path_(path) {
  // The mode the file has now, taken exactly: QSaveFile's own copy goes
  // through Qt's permission flags, which hand root's right to write anything
  // to a read-only file as an owner's write bit.
  struct stat existing;
  const bool exists = ::stat(QFile::encodeName(path).constData(), &existing) == 0;
  file_ = std::make_unique<QSaveFile>(path);
  // Unbuffered: a buffered write that the disk takes only in part (full disk,
  // file size limit) is committed as if whole, and the file ends up cut off.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    throw FileError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(path, file_->errorString()));
  }
  // Set before a byte is in the temporary: a private file is never readable
  // by others, not even for a moment.
  const bool set_mode = exists || access == FileAccess::kOwnerOnly;
  if (set_mode &&
      ::fchmod(file_->handle(), exists ? (existing.st_mode & 07777) : (S_IRUSR | S_IWUSR)) != 0) {
    Fail(QString::fromLocal8Bit(std::strerror(errno)));
  }
}

// Not committed: QSaveFile removes its temporary.
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Fail(const QString& reason) {
  file_->cancelWriting();
  throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path_, reason));
}

void AtomicFileWriter::Append(const char* data, qsizetype size) {
  // A short write is retried, so the one that fails reports why.
  for (qsizetype done = 0; done < size;) {
    const qint64 written = file_->write(data + done, size - done);
    if (written <= 0) Fail(file_->errorString());
    done += written;
  }
}

void AtomicFileWriter::Append(const QList<QByteArray>& parts) {
  std::vector<iovec> io;
  io.reserve(static_cast<size_t>(parts.size()));
  for (const QByteArray& part : parts) {
    if (!part.isEmpty()) {
      io.push_back({const_cast<char*>(part.constData()), static_cast<size_t>(part.size())});
    }
  }
  // Unbuffered, so nothing waits in the device to go before these bytes.
  const int fd = file_->handle();
  for (size_t first = 0; first < io.size();) {
    const ssize_t written = ::writev(
        fd, io.data() + first, static_cast<int>(std::min<size_t>(io.size() - first, IOV_MAX)));
    if (written < 0 && errno == EINTR) continue;
    // A short write is retried, so the one that fails reports why, in the
    // words a write through the file gives.
    if (written < 0) Fail(qt_error_string(errno));
    if (written == 0) Fail(QStringLiteral("No byte could be written"));
    for (size_t left = static_cast<size_t>(written); left > 0;) {
      iovec& part = io[first];
      const size_t taken = std::min(left, part.iov_len);
      part.iov_base = static_cast<char*>(part.iov_base) + taken;
      part.iov_len -= taken;
      left -= taken;
      if (part.iov_len == 0) ++first;
    }
  }
}

void AtomicFileWriter::Commit() {
  if (!file_->commit()) Fail(file_->errorString());
}

void WriteFileAtomic(const QString& path, const QByteArray& bytes, FileAccess access) {
  AtomicFileWriter file(path, access);
  file.Append(bytes);
  file.Commit();
}

QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
  }
  QByteArray bytes = file.readAll();
  // Part of a file taken for the whole would be written back as the whole.
  if (file.error() != QFileDevice::NoError) {
    throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
  }
  return bytes;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

namespace {

using FileId = std::pair<dev_t, ino_t>;

// Every file that a process of this user holds open.
std::set<FileId> OpenFiles() {
  std::set<FileId> open;
  QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (processes.hasNext()) {
    const QString process = processes.next();
    QDirIterator fds(process + QStringLiteral("/fd"), QDir::AllEntries | QDir::System);
    while (fds.hasNext()) {
      struct stat st;
      if (::stat(QFile::encodeName(fds.next()).constData(), &st) == 0) {
        open.insert({st.st_dev, st.st_ino});
      }
    }
  }
  return open;
}

}  // namespace

QStringList RemoveStaleTemporaries(const QStringList& paths, const QRegularExpression& file_names,
                                   const QDateTime& started) {
  static const QRegularExpression kTemporary(QStringLiteral("^(.+)\\.[A-Za-z]{6}$"));
  QStringList candidates;
  for (const QString& path : paths) {
    // By name first: only a temporary's own file is looked at.
    const QRegularExpressionMatch match = kTemporary.match(path.mid(path.lastIndexOf(u'/') + 1));
    if (!match.hasMatch()) continue;
    const QString name = match.captured(1);
    const QRegularExpressionMatch own = file_names.match(name);
    if (!own.hasMatch() || own.capturedLength() != name.size()) continue;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) continue;
    // A temporary of the other program may be on its way to its name just now.
    if (info.lastModified() >= started) continue;
    candidates << path;
  }
  QStringList removed;
  if (candidates.isEmpty()) return removed;
  const std::set<FileId> open = OpenFiles();
  for (const QString& path : candidates) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
    if (open.count({st.st_dev, st.st_ino}) != 0) continue;
    if (QFile::remove(path)) removed << path;
  }
  return removed;
}

QStringList RemoveStaleTemporaries(const QString& folder, const QRegularExpression& file_names,
                                   const QDateTime& started, bool recursive) {
  QStringList paths;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                  recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) paths << it.next();
  return RemoveStaleTemporaries(paths, file_names, started);
}

}  // namespace ravell
