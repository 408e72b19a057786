#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>

class QSaveFile;

namespace ravell {

// Who may read a file the writer creates. A file that exists keeps its mode.
enum class FileAccess {
  kShared,     // as the umask allows
  kOwnerOnly,  // 0600: the file holds a password or other private data
};

// Replaces the whole file: a temporary is written, then renamed over the old
// file, so a crash or a full disk never leaves a truncated file behind.
// Throws FileError with a message naming the file.
void WriteFileAtomic(const QString& path, const QByteArray& bytes,
                     FileAccess access = FileAccess::kShared);

// The same written piece by piece, for a file too large to compose first:
// nothing is in place until Commit, and a writer destroyed before it leaves
// the old file as it was. Every step throws FileError naming the file.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const QString& path, FileAccess access = FileAccess::kShared);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  void Append(const char* data, qsizetype size);
  void Append(const QByteArray& bytes) { Append(bytes.constData(), bytes.size()); }
  // The parts one after the other, written straight from where they are.
  void Append(const QList<QByteArray>& parts);
  void Commit();

 private:
  [[noreturn]] void Fail(const QString& reason);
  QString path_;
  std::unique_ptr<QSaveFile> file_;
};

// Reads the whole file; throws FileError when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& path);

// A write past the file size limit (ulimit -f) then fails with EFBIG and is
// reported like a full disk, instead of killing the process with SIGXFSZ.
void IgnoreFileSizeSignal();

// A process killed while it renames its temporary over the file leaves the
// temporary behind as "<file>.XXXXXX" (six letters). Removes those in `folder`
// (and below it when `recursive`) whose file's whole name matches `file_names`, that
// were last written before `started` and that no process holds open. Only the
// process that owns the folder's files may call it. Returns the removed paths.
QStringList RemoveStaleTemporaries(const QString& folder, const QRegularExpression& file_names,
                                   const QDateTime& started, bool recursive = false);
// The same for the files at `paths` (found by a walk made anyway).
QStringList RemoveStaleTemporaries(const QStringList& paths, const QRegularExpression& file_names,
                                   const QDateTime& started);

}  // namespace ravell
