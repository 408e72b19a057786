// One running copy of a program per program folder: a later start finds the
// folder taken, reaches the first copy and changes nothing in the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include "common/atomicfile.h"
#include "common/programinstance.h"

namespace ravell {
namespace {

using Claim = ProgramInstance::Claim;

// Every entry below the folder with its size and modification time.
QStringList Listing(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    out << QStringLiteral("%1 %2 %3")
               .arg(QDir(folder).relativeFilePath(path))
               .arg(info.size())
               .arg(info.lastModified().toMSecsSinceEpoch());
  }
  out.sort();
  return out;
}

// Counts the activations a copy is asked for.
struct Activations {
  explicit Activations(ProgramInstance& instance) {
    QObject::connect(&instance, &ProgramInstance::ActivationRequested, [this] { ++count; });
  }
  // Lets the event loop deliver until `n` arrived or a few seconds passed.
  bool WaitFor(int n) {
    for (int i = 0; i < 300 && count < n; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    return count == n;
  }
  int count = 0;
};

class ProgramInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sockets of this test only, away from a running tracker of the user.
    runtime_ = std::make_unique<QTemporaryDir>();
    old_runtime_ = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
    WriteFileAtomic(folder_.path() + "/ravell.ini", "[Storage]\r\nTarget=Log\r\n");
  }
  void TearDown() override {
    if (old_runtime_.isNull()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", old_runtime_);
    }
  }

  void TakeOverFromAKilledOwner(const QString& how);

  QTemporaryDir folder_;
  std::unique_ptr<QTemporaryDir> runtime_;
  QByteArray old_runtime_;
};

TEST_F(ProgramInstanceTest, ASecondCopyIsRefusedTouchesNothingAndBringsTheFirstForward) {
  ProgramInstance first(folder_.path(), "ravell");
  Activations activations(first);
  ASSERT_EQ(first.TakeFolder(), Claim::kOwner);
  EXPECT_TRUE(QFileInfo::exists(first.LockPath()));

  for (int start = 1; start <= 2; ++start) {
    const QStringList before = Listing(folder_.path());
    ProgramInstance second(folder_.path(), "ravell");
    EXPECT_EQ(second.TakeFolder(), Claim::kOtherActive);
    EXPECT_EQ(Listing(folder_.path()), before);
    EXPECT_TRUE(activations.WaitFor(start)) << activations.count;
  }
}

TEST_F(ProgramInstanceTest, ProgramsAndFoldersAreIndependent) {
  QTemporaryDir other;
  ProgramInstance tracker(folder_.path(), "ravell");
  ProgramInstance reporter(folder_.path(), "rvreporter");
  ProgramInstance other_tracker(other.path(), "ravell");
  Activations activations(tracker);
  EXPECT_EQ(tracker.TakeFolder(), Claim::kOwner);
  EXPECT_EQ(reporter.TakeFolder(), Claim::kOwner);
  EXPECT_EQ(other_tracker.TakeFolder(), Claim::kOwner);
  EXPECT_NE(tracker.SocketPath(), reporter.SocketPath());
  EXPECT_NE(tracker.SocketPath(), other_tracker.SocketPath());

  // The same folder by another spelling is the same folder.
  ProgramInstance again(folder_.path() + "/../" + QFileInfo(folder_.path()).fileName(), "ravell");
  EXPECT_EQ(again.TakeFolder(), Claim::kOtherActive);
  EXPECT_TRUE(activations.WaitFor(1));
}

TEST_F(ProgramInstanceTest, TheFolderIsFreeAgainWhenTheOwnerEnds) {
  const QDir runtime(runtime_->path());
  const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  {
    ProgramInstance first(folder_.path(), "rvreporter");
    ASSERT_EQ(first.TakeFolder(), Claim::kOwner);
    // Its socket alone, and only its user may reach it.
    EXPECT_EQ(runtime.entryList(entries), QStringList{QFileInfo(first.SocketPath()).fileName()});
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(first.SocketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(runtime.entryList(entries), QStringList());
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Hidden | QDir::Files), QStringList{"ravell.ini"});
  ProgramInstance next(folder_.path(), "rvreporter");
  EXPECT_EQ(next.TakeFolder(), Claim::kOwner);
}

// A start that comes while the owner has nothing connected yet (its window
// is still being made) is answered once the window connects.
TEST_F(ProgramInstanceTest, AnEarlyRequestWaitsForTheWindow) {
  ProgramInstance first(folder_.path(), "ravell");
  ASSERT_EQ(first.TakeFolder(), Claim::kOwner);
  ProgramInstance second(folder_.path(), "ravell");
  ASSERT_EQ(second.TakeFolder(), Claim::kOtherActive);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Activations activations(first);
  EXPECT_TRUE(activations.WaitFor(1));
}

// Real processes: the owner in another process is reached, and once it is
// killed its lock file and socket are left behind and taken over. The same
// whether the owner took its lock before its application object existed.
TEST_F(ProgramInstanceTest, AKilledOwnersLockIsTakenOver) {
  for (const char* how : {"", "early"}) {
    SCOPED_TRACE(how);
    TakeOverFromAKilledOwner(QString::fromLatin1(how));
    if (HasFatalFailure()) return;
  }
}

void ProgramInstanceTest::TakeOverFromAKilledOwner(const QString& how) {
  QProcess owner;
  QStringList arguments{folder_.path(), "ravell"};
  if (!how.isEmpty()) arguments << how;
  owner.start(INSTANCE_CHILD, arguments);
  ASSERT_TRUE(owner.waitForReadyRead(10000));
  ASSERT_EQ(owner.readLine().trimmed(), "owner");

  ProgramInstance second(folder_.path(), "ravell");
  EXPECT_EQ(second.TakeFolder(), Claim::kOtherActive);
  ASSERT_TRUE(owner.waitForReadyRead(5000));
  EXPECT_EQ(owner.readLine().trimmed(), "activated");

  ::kill(static_cast<pid_t>(owner.processId()), SIGKILL);
  ASSERT_TRUE(owner.waitForFinished());
  ASSERT_TRUE(QFileInfo::exists(second.LockPath()));
  ASSERT_TRUE(QFileInfo::exists(second.SocketPath()));

  ProgramInstance heir(folder_.path(), "ravell");
  Activations activations(heir);
  EXPECT_EQ(heir.TakeFolder(), Claim::kOwner);
  // Its socket answers: a later start reaches it, in a process of its own.
  QProcess later;
  later.start(INSTANCE_CHILD, {folder_.path(), "ravell"});
  while (later.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    later.waitForFinished(10);
  }
  EXPECT_EQ(later.readAllStandardOutput().trimmed(), "other-active");
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(activations.WaitFor(1));
}

}  // namespace
}  // namespace ravell
