// What the atomic writer leaves on disk besides the bytes: the file's mode,
// and no temporary of a write that a crash cut off.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/atomicfile.h"
#include "common/inifile.h"

namespace ravell {
namespace {

mode_t ModeOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The umask of a usual desktop session while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFileModes, NewFilesFollowTheirAccessAndRewritesKeepTheMode) {
  QTemporaryDir folder;
  const Umask umask(022);
  struct Case {
    const char* what;
    mode_t before;  // 0: the file is new
    FileAccess access;
    mode_t after;
  };
  const Case cases[] = {
      {"a new shared file", 0, FileAccess::kShared, 0644},
      {"a new private file", 0, FileAccess::kOwnerOnly, 0600},
      {"a private file rewritten", 0600, FileAccess::kShared, 0600},
      {"a private file rewritten as private", 0600, FileAccess::kOwnerOnly, 0600},
      {"a file the user opened to the group", 0640, FileAccess::kOwnerOnly, 0640},
      {"a read-only file for all", 0444, FileAccess::kShared, 0444},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = folder.filePath(QString("file%1").arg(++n));
    if (c.before != 0) {
      WriteFileAtomic(path, "old");
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
    }
    WriteFileAtomic(path, "new", c.access);
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(ModeOf(path), c.after) << std::oct << ModeOf(path);
  }
}

// ravell.ini may hold the Notes password: nobody else reads it, from its
// first write on and after every rewrite.
TEST(AtomicFileModes, TheSettingsFileIsTheUsersAlone) {
  QTemporaryDir folder;
  const Umask umask(022);
  IniFile ini(folder.filePath("ravell.ini"));
  ini.Write("Storage", "Target", "Log");
  EXPECT_EQ(ModeOf(folder.filePath("ravell.ini")), 0600u);
  ini.Write("Notes", "Password", "2645931.");
  EXPECT_EQ(ModeOf(folder.filePath("ravell.ini")), 0600u);
}

TEST(StaleTemporaries, OnlyOldUnopenedTemporariesOfOwnFilesAreRemoved) {
  QTemporaryDir folder;
  const QString root = folder.path();
  QDir(root).mkpath("Log/2004/3");
  const QDateTime started = QDateTime::currentDateTimeUtc();
  const QDateTime before = started.addSecs(-3600);
  struct Case {
    QString name;
    QDateTime written;
    bool removed;
  };
  const Case cases[] = {
      {"projects.lst.AbCdEf", before, true},
      {"ravell.ini.qwerty", before, true},
      {"Log/2004/3/2004_3_7.tl.XyZabc", before, true},
      {"projects.lst.GhIjKl", started.addSecs(2), false},  // written since the start
      {"projects.lst.bak", before, false},                 // not six letters
      {"projects.lst.Ab1dEf", before, false},
      {"projects.lst", before, false},
      {"notes.txt.AbCdEf", before, false},  // not a file of the program
      {"xprojects.lst.AbCdEf", before, false},
      {"Log/2004/3/2004_3_7.tl", before, false},
  };
  for (const Case& c : cases) {
    WriteFileAtomic(root + "/" + c.name, "bytes");
    QFile file(root + "/" + c.name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(c.written, QFileDevice::FileModificationTime));
  }
  // Another process's write that is on its way to its name: held open.
  const QString in_flight = root + "/todo.tre.MnOpQr";
  WriteFileAtomic(in_flight, "bytes");
  QFile open_file(in_flight);
  ASSERT_TRUE(open_file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(open_file.setFileTime(before, QFileDevice::FileModificationTime));

  const QRegularExpression own("ravell\\.ini|projects\\.lst|todo\\.tre");
  QStringList removed = RemoveStaleTemporaries(root, own, started);
  removed.sort();
  EXPECT_EQ(removed, QStringList({root + "/projects.lst.AbCdEf", root + "/ravell.ini.qwerty"}))
      << removed.join(' ').toStdString();
  EXPECT_TRUE(QFileInfo::exists(in_flight));
  for (const Case& c : cases) {
    if (c.name.startsWith("Log/")) continue;
    EXPECT_EQ(QFileInfo::exists(root + "/" + c.name), !c.removed) << c.name.toStdString();
  }

  // The Log tree at any depth, day logs only.
  EXPECT_EQ(RemoveStaleTemporaries(root + "/Log", QRegularExpression("\\d+_\\d+_\\d+\\.tl"),
                                   started, true),
            QStringList{root + "/Log/2004/3/2004_3_7.tl.XyZabc"});
  EXPECT_TRUE(QFileInfo::exists(root + "/Log/2004/3/2004_3_7.tl"));
}

}  // namespace
}  // namespace ravell
