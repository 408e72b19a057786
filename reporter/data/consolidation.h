#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <future>

#include "common/messages.h"
#include "loadeddayfiles.h"
#include "startupprogress.h"

namespace ravell {

// Appends day log bytes to the consolidated log: bytes 0x80 and above become
// "^_", value - 0x80, "_^", so the file holds only 7-bit bytes.
void AppendEscaped(QByteArray& out, const char* data, qsizetype size);

// Turns the escape back: each whole group "^_" x "_^" becomes the byte
// x + 0x80; other bytes stay as they are.
QByteArray UnescapeText(const QByteArray& text);

// What the file system tells of a file without reading it. Any write, a
// rename onto it or a restored copy changes one of these.
struct FileStat {
  bool exists = false;
  bool regular = false;  // a plain file, not a link or anything else
  qint64 size = 0;
  qint64 mtime_ns = 0;
  qint64 ctime_ns = 0;
  quint64 inode = 0;
  quint64 device = 0;
  bool operator==(const FileStat&) const = default;
};
// The file itself, not a link to it; not there: exists false.
FileStat StatFile(const QString& path);
// The file open as `fd`, whatever name it has by now.
FileStat StatOpenFile(int fd);
// The entry `name` of the open folder `folder_fd`, as StatFile.
FileStat StatFileIn(int folder_fd, const char* name);

// One day log file as the listing found it.
struct ListedFile {
  QString name;
  FileStat stat;         // the entry itself, as StatFile
  bool is_file = false;  // a plain file, or a link to one: only these are opened
};

// The day log files of one folder, in the order they are copied.
struct LogFolderFiles {
  QString folder;
  QList<ListedFile> files;
  QString PathOf(const ListedFile& file) const { return folder + u'/' + file.name; }
};

// Where one day log file's bytes begin in the consolidated log, so a record
// can be traced back to its file.
struct ConsolidatedFile {
  QString path;
  qsizetype begin = 0;
  LoadedDayFiles::Stamp stamp;  // of the bytes copied; no records yet
  FileStat stat;                // taken before the bytes were read
  bool steady = false;          // the same after they were read
  int lines = 0;                // CR bytes copied
  // Its records were read from its own bytes, as the whole text gives them,
  // and so were all before it: they would be the same beside other files.
  bool alone = false;
};

// State of one walk over the log folder.
struct LogScan {
  bool count_only = true;
  QByteArray* out = nullptr;  // the consolidated log, when copying
  int lines = 0;              // CR bytes copied: one per record
  MessageBoxes* messages = nullptr;
  ProgressMeter* meter = nullptr;
  QSet<QString> visited;        // folders already walked (a linked folder may loop)
  QList<LogFolderFiles> found;  // filled while counting, so copying need not walk again
  QList<ConsolidatedFile>* copied = nullptr;  // when copying: each file's place in out
  QStringList temporaries;  // paths that may be left by a save killed before its rename
};

// Day log files ("*.tl") in every folder below `folder`, at any depth, not in
// `folder` itself: a folder's own files (in name order) before its
// subfolders. When counting, lists them in scan->found; when copying,
// appends them escaped to scan->out. A file that cannot be read is reported
// and ends the copying of its folder's files; a folder that cannot be listed
// is reported and skipped with what lies below it.
int ScanLogFolder(const QString& folder, LogScan* scan);
// The copying pass over files a counting walk found.
int CopyDayLogFiles(const QList<LogFolderFiles>& found, LogScan* scan);

struct Consolidation {
  int files = 0;                    // day log files copied; 0: none found
  int lines = 0;                    // records, counted by their CR bytes
  QByteArray bytes;                 // what ravtotal.xml holds
  QList<ConsolidatedFile> sources;  // the files copied, in the order of their bytes
  // Every listed file was read whole and ravtotal.xml written, nothing reported.
  bool complete = false;
  FileStat total;  // ravtotal.xml as written
  // While ravtotal.xml is put in place behind the load (see
  // FinishConsolidationWrite): its failure, empty when none, and its look.
  struct Written {
    QString failure;
    FileStat total;
  };
  std::future<Written> writing;
};

// The day log files of the Log folder, found by a counting walk.
struct DayLogListing {
  int count = 0;
  QList<LogFolderFiles> found;
  bool complete = false;    // no folder was reported
  QStringList temporaries;  // paths that may be left by a save killed before its rename
};
DayLogListing ListDayLogs(const QString& program_folder, MessageBoxes& messages);
// Copies the listed files into ravtotal.xml (count > 0).
Consolidation ConsolidateListed(const QString& program_folder, const DayLogListing& listing,
                                MessageBoxes& messages, StartupProgress* progress);
// When nothing is listed: the warning that the program ends.
void ShowNoLogFiles(MessageBoxes& messages, StartupProgress* progress);

// Gathers all day log files of the program folder's Log folder into
// ravtotal.xml and returns its contents, which are loaded even when the file
// could not be written (that is reported).
Consolidation ConsolidateDayLogs(const QString& program_folder, MessageBoxes& messages,
                                 StartupProgress* progress);

// What ravtotal.xml holds before and after the day logs' bytes.
inline constexpr char kTotalHead[] = "<RAVTotal>\r\n";
inline constexpr char kTotalTail[] = "</RAVTotal>\r\n";

inline constexpr char kNoLogFilesText[] =
    "Log records files not found. Please, strat at least one task before.";

}  // namespace ravell
