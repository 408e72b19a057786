#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

}  // namespace ravell
