#include "data/consolidation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <random>

#include "../support/modal.h"
#include "../support/recordingmessages.h"
#include "common/atomicfile.h"
#include "common/textcodec.h"
#include "data/consolidateload.h"
#include "data/logtables.h"
#include "data/startup.h"
#include "widgets/qtmessageboxes.h"

namespace ravell {
namespace {

using testing::RecordingMessages;

class RecordingProgress : public StartupProgress {
 public:
  void SetStep(const QString& text) override { steps << text; }
  void SetRange(int maximum) override { last_maximum = maximum; }
  void SetPosition(int position) override { last_position = position; }
  void Hide() override { hidden = true; }
  QStringList steps;
  int last_maximum = -1;
  int last_position = -1;
  bool hidden = false;
};

class ConsolidationTest : public ::testing::Test {
 protected:
  void Put(const QString& relative, const QByteArray& bytes) {
    const QString path = dir_.path() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Total() const {
    QFile file(dir_.path() + QStringLiteral("/ravtotal.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

  QTemporaryDir dir_;
  RecordingMessages messages_;
};

// Tracker form (TABs) with names holding 8-bit bytes, and reporter form.
const QByteArray kTrackerLine =
    "<TaskInstance><Prolog></Prolog><Year>2024</Year><Month>1</Month><Day>2</Day>"
    "<TimeStart>9:00:00</TimeStart><TimeEnd>10:30:00</TimeEnd><TimeDelta>1:30:00</TimeDelta>"
    "\t<Name>Caf\xC3\xA9 \xE0\xA6\xBC</Name>\t<Project>X\xC0\x80</Project>"
    "\t<TaskId>20240102123456</TaskId>\t<Rate>1250</Rate></TaskInstance>\r\n";
// Holds a NUL byte: sized from the literal.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
  return QByteArray(text, N - 1);
}

const QByteArray kTrackerLineEscaped = Bytes(
    "<TaskInstance><Prolog></Prolog><Year>2024</Year><Month>1</Month><Day>2</Day>"
    "<TimeStart>9:00:00</TimeStart><TimeEnd>10:30:00</TimeEnd><TimeDelta>1:30:00</TimeDelta>"
    "\t<Name>Caf^_C_^^_)_^ ^_`_^^_&_^^_<_^</Name>\t<Project>X^_@_^^_\0_^</Project>"
    "\t<TaskId>20240102123456</TaskId>\t<Rate>1250</Rate></TaskInstance>\r\n");
const QByteArray kReporterLine =
    "<TaskInstance><Prolog></Prolog><Year>2024</Year><Month>1</Month><Day>1</Day>"
    "<TimeStart>8:00:00</TimeStart><TimeEnd>8:10:00</TimeEnd><TimeDelta>0:10:00</TimeDelta>"
    "<Name></Name><Project>Ops</Project><TaskId>20240101000001</TaskId><Rate>0</Rate>"
    "</TaskInstance>\r\n";

TEST_F(ConsolidationTest, WalksFoldersDepthFirstAndEscapesEveryHighByte) {
  // Written out of name order, so the walk's own order shows.
  Put("Log/stray.tl", kReporterLine);  // directly in Log: ignored
  Put("Log/a/b/c/deep.tl", kReporterLine);
  Put("Log/2024/1/2024_1_2.tl", kTrackerLine);
  Put("Log/2024/1/2024_1_1.tl", "");
  Put("Log/2024/top.tl", kReporterLine);
  Put("Log/2024/1/notes.txt", "not a day log");

  const QByteArray expected = QByteArray("<RAVTotal>\r\n") + kReporterLine +  // 2024/top.tl
                              kTrackerLineEscaped +                           // 2024/1/2024_1_2.tl
                              kReporterLine +                                 // a/b/c/deep.tl
                              "</RAVTotal>\r\n";
  RecordingProgress progress;
  const Consolidation first = ConsolidateDayLogs(dir_.path(), messages_, &progress);
  EXPECT_EQ(first.files, 4);  // the empty file counts
  EXPECT_EQ(first.lines, 3);
  EXPECT_EQ(Total(), expected);
  EXPECT_EQ(first.bytes, expected);
  EXPECT_EQ(progress.last_maximum, 4);
  EXPECT_EQ(progress.last_position, 4);
  EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join(u'\n').toStdString();

  // A second run over unchanged files writes the same bytes.
  ConsolidateDayLogs(dir_.path(), messages_, nullptr);
  EXPECT_EQ(Total(), expected);

  // Loading gives the names back their bytes.
  ReporterTables tables;
  const LoadStats stats = LoadLogRecords(first.bytes, tables.log_records);
  EXPECT_EQ(stats.records, 3);
  EXPECT_EQ(stats.skipped, 0);
  EXPECT_EQ(stats.decoded, 4);  // empty names are not decoded
  RecordTable& log = tables.log_records;
  ASSERT_TRUE(log.FindKey({2024, 1, 2}));
  EXPECT_EQ(ToFileText(log.Value("Name").toString()), QByteArray("Caf\xC3\xA9 \xE0\xA6\xBC"));
  ASSERT_TRUE(log.FindKey({2024, 1, 1}));
  EXPECT_EQ(log.Value("Name").toString(), QStringLiteral("Undefined"));
  EXPECT_EQ(log.Value("Project").toString(), QStringLiteral("Ops"));
}

TEST(EscapeTest, EscapeAndUnescapeAreInverse) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  QByteArray escaped;
  AppendEscaped(escaped, all.constData(), all.size());
  EXPECT_EQ(escaped.size(), 128 + 128 * 5);
  for (char c : escaped) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(UnescapeText(escaped), all);
}

// Against the rule byte by byte: texts of many sizes (past the word and
// lane-sum steps), mostly ASCII or mostly high bytes, appended after what
// the output already holds.
TEST(EscapeTest, EscapesAsTheRuleByteByByte) {
  std::mt19937 random(7);
  for (const int size : {0, 1, 7, 8, 9, 63, 2039, 2041, 5000}) {
    for (const int high_percent : {0, 3, 90}) {
      QByteArray text;
      for (int i = 0; i < size; ++i) {
        const bool high = static_cast<int>(random() % 100) < high_percent;
        text += static_cast<char>(high ? 0x80 + random() % 128 : random() % 128);
      }
      QByteArray expected = "head";
      for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
          expected += c;
        } else {
          expected += "^_";
          expected += static_cast<char>(b - 0x80);
          expected += "_^";
        }
      }
      QByteArray out = "head";
      AppendEscaped(out, text.constData(), text.size());
      EXPECT_EQ(out, expected) << size << " bytes, " << high_percent << "% high";
    }
  }
}

TEST(EscapeTest, UnescapeCases) {
  const struct {
    QByteArray text, expected;
  } cases[] = {
      {"^_@_^", "\xC0"},
      {"a^_`_^b",
       "a\xE0"
       "b"},
      {"^x^", "^x^"},
      {"a^_bc", "a^_bc"},  // not a whole group: a name that holds "^_"
      {"^_@_", "^_@_"},    // cut off at the end
      {"^^_@_^", "^\xC0"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeText(c.text), c.expected) << c.text.constData();
}

TEST_F(ConsolidationTest, NoDayLogFileWarnsAndEnds) {
  for (const bool with_folder : {false, true}) {
    if (with_folder) Put("Log/2024/1/readme.txt", "x");
    RecordingProgress progress;
    ReporterTables tables;
    ReporterStartup startup(dir_.path(), tables, messages_, &progress);
    EXPECT_FALSE(startup.Run());
    EXPECT_TRUE(progress.hidden);
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(
        messages_.shown[0].text,
        QStringLiteral("Log records files not found. Please, strat at least one task before."));
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kWarning);
    EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/ravtotal.xml")));
    messages_.shown.clear();
  }
}

TEST_F(ConsolidationTest, UnreadableFileSkipsRestOfItsFolderOnly) {
  Put("Log/2024/1/a.tl", kReporterLine);
  Put("Log/2024/1/c.tl", kTrackerLine);  // after the failing file: skipped
  Put("Log/2024/1/sub/d.tl", kReporterLine);
  const QString broken = dir_.path() + QStringLiteral("/Log/2024/1/b.tl");
  ASSERT_TRUE(QFile::link(dir_.path() + QStringLiteral("/nowhere"), broken));

  const Consolidation result = ConsolidateDayLogs(dir_.path(), messages_, nullptr);
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("Error in getfiles with ") + dir_.path() +
                                           QStringLiteral("/Log/2024/1/b.tl")});
  EXPECT_EQ(result.files, 3);  // a, b (counted, then failed), d
  EXPECT_EQ(Total(),
            QByteArray("<RAVTotal>\r\n") + kReporterLine + kReporterLine + "</RAVTotal>\r\n");
}

// What the listing takes for a day log and which of them it would open:
// any entry named *.tl in any case, hidden ones too, in name order; plain
// files and links to them are opened, anything else is listed to be
// reported. A linked folder is walked as the folder it leads to.
TEST_F(ConsolidationTest, ListingTakesEveryKindOfEntryNamedAsADayLog) {
  Put("Log/2024/1/a.tl", kReporterLine);
  Put("Log/2024/1/B.TL", kReporterLine);
  Put("Log/2024/1/.hidden.tl", kReporterLine);
  Put("Log/2024/1/notes.txt", "not a day log");
  Put("Log/2024/1/sub.tl/inner.tl", kReporterLine);  // a folder, whatever its name
  Put("outside/target", kReporterLine);
  Put("outside/z.tl", kReporterLine);
  const QString month = dir_.path() + QStringLiteral("/Log/2024/1/");
  ASSERT_TRUE(QFile::link(dir_.path() + QStringLiteral("/outside/target"), month + "link.tl"));
  ASSERT_TRUE(QFile::link(dir_.path() + QStringLiteral("/nowhere"), month + "gone.tl"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(month + "pipe.tl").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir_.path() + QStringLiteral("/outside"),
                          dir_.path() + QStringLiteral("/Log/2024/linked")));

  const DayLogListing listing = ListDayLogs(dir_.path(), messages_);
  EXPECT_TRUE(listing.complete);
  QStringList seen;
  for (const LogFolderFiles& folder : listing.found) {
    for (const ListedFile& file : folder.files) {
      seen << folder.PathOf(file).mid(dir_.path().size() + 1) +
                  (file.is_file ? QString() : QStringLiteral(" (not opened)"));
      EXPECT_EQ(file.stat, StatFile(folder.PathOf(file))) << file.name.toStdString();
    }
  }
  EXPECT_EQ(seen, (QStringList{"Log/2024/1/.hidden.tl", "Log/2024/1/B.TL", "Log/2024/1/a.tl",
                               "Log/2024/1/gone.tl (not opened)", "Log/2024/1/link.tl",
                               "Log/2024/1/pipe.tl (not opened)", "Log/2024/1/sub.tl/inner.tl",
                               "Log/2024/linked/z.tl"}));
  EXPECT_EQ(listing.count, seen.size());
}

// Names in another encoding than the file names' (bytes from another
// system): such a file or folder is reported and never read as the one its
// decoded name would reach (here a file of that name exists); the rest of
// its folder is read. Early and plain starts alike.
TEST_F(ConsolidationTest, ANameInAnotherEncodingIsReportedAndNeverReadAsAnother) {
  const auto line = [](const char* id) {
    QByteArray bytes = kReporterLine;
    return bytes.replace("20240101000001", id);
  };
  const QByteArray month = QFile::encodeName(dir_.path() + QStringLiteral("/Log/2024/1/"));
  const auto put_raw = [](const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
  };
  Put("Log/2024/1/b.tl", line("20240101000013"));
  put_raw(month + "a\xFF.tl", line("20240101000011"));
  put_raw(month + "a\xEF\xBF\xBD.tl", line("20240101000012"));  // what "a\xFF" decodes to
  ASSERT_EQ(::mkdir((month + "\xFE").constData(), 0755), 0);
  put_raw(month + "\xFE/c.tl", line("20240101000014"));

  for (const bool early : {false, true}) {
    SCOPED_TRACE(early);
    messages_.shown.clear();
    ReporterTables tables;
    ReporterStartup startup(dir_.path(), tables, messages_);
    if (early) startup.StartEarly();
    ASSERT_TRUE(startup.Run());
    QStringList ids;
    const RecordTable& log = tables.log_records;
    for (int r = 0; r < log.record_count(); ++r) ids << log.Text(r, log_field::kTaskId);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"20240101000012", "20240101000013"}));
    const QString shown =
        QStringLiteral("Error in getfiles with ") + dir_.path() + QStringLiteral("/Log/2024/1/");
    EXPECT_EQ(messages_.Texts(), (QStringList{shown + QStringLiteral("a\uFFFD.tl"),
                                              shown + QStringLiteral("\uFFFD")}));
  }
}

TEST_F(ConsolidationTest, LinkedFolderThatLoopsIsWalkedOnce) {
  Put("Log/2024/1/a.tl", kReporterLine);
  ASSERT_TRUE(QFile::link(dir_.path() + QStringLiteral("/Log"),
                          dir_.path() + QStringLiteral("/Log/2024/1/back")));
  const Consolidation result = ConsolidateDayLogs(dir_.path(), messages_, nullptr);
  EXPECT_EQ(result.files, 1);
  EXPECT_EQ(result.lines, 1);
}

// Only a file that was the same before and after its bytes were taken is
// steady (a later start may trust it unread): one grown, rewritten with its
// old times put back or replaced while it is read is not, nor one read
// through a link; the others stay steady. With and without a reading thread.
TEST_F(ConsolidationTest, AFileChangedWhileReadIsNeverSteady) {
  const QString changed = dir_.path() + QStringLiteral("/Log/2024/1/b.tl");
  const auto ctime_ns = [](const QString& path) {
    struct stat st;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return qint64{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  };
  struct Case {
    const char* what;
    std::function<void()> change;  // while b.tl is read
    bool steady = false;           // b.tl
    bool link = false;             // b.tl a link to a file outside Log
    // What is taken of b.tl: a file that is not as it was is read on to its end.
    QByteArray taken = kTrackerLineEscaped;
  };
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"a record added",
       [&] {
         QFile file(changed);
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write(kReporterLine);
       },
       false, false, kTrackerLineEscaped + kReporterLine},
      {"same size, its old times put back",
       [&] {
         struct stat st;
         ASSERT_EQ(::lstat(QFile::encodeName(changed).constData(), &st), 0);
         const qint64 ctime = ctime_ns(changed);
         QFile file(changed);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.write("<");
         file.close();
         // Until the file system's clock has moved on, so only the change
         // time tells.
         const timespec times[2] = {st.st_atim, st.st_mtim};
         do {
           QThread::msleep(2);
           ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(changed).constData(), times, 0), 0);
         } while (ctime_ns(changed) == ctime);
       }},
      {"replaced by a copy", [&] { WriteFileAtomic(changed, kTrackerLine); }},
      {"a link", [] {}, false, true},
  };
  for (const Case& c : cases) {
    for (const int readers : {0, 1}) {
      SCOPED_TRACE(QStringLiteral("%1, %2 readers").arg(c.what).arg(readers).toStdString());
      QDir(dir_.path() + QStringLiteral("/Log")).removeRecursively();
      Put("Log/2024/1/a.tl", kReporterLine);
      Put("Log/2024/1/c.tl", kReporterLine);
      Put("Log/2024/2/d.tl", kTrackerLine);
      if (c.link) {
        Put("elsewhere.tl", kTrackerLine);
        ASSERT_TRUE(QFile::link(dir_.path() + QStringLiteral("/elsewhere.tl"), changed));
      } else {
        Put("Log/2024/1/b.tl", kTrackerLine);
      }
      ConsolidateLoadOptions options;
      options.readers = readers;
      options.after_read = [&](const QString& path) {
        if (path == changed) c.change();
      };
      ReporterTables tables;
      LoadStats load;
      const Consolidation result =
          ConsolidateAndLoad(dir_.path(), ListDayLogs(dir_.path(), messages_), messages_, nullptr,
                             tables.log_records, &load, options);
      EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join(u'\n').toStdString();
      ASSERT_EQ(result.sources.size(), 4);
      for (const ConsolidatedFile& file : result.sources) {
        EXPECT_EQ(file.steady, file.path != changed || c.steady) << file.path.toStdString();
      }
      EXPECT_EQ(Total(), QByteArray("<RAVTotal>\r\n") + kReporterLine + c.taken + kReporterLine +
                             kTrackerLineEscaped + "</RAVTotal>\r\n");
    }
  }
}

// Consolidated at once, or on the loading thread while the windows are
// built: the message and the progress reach the window all the same.
TEST_F(ConsolidationTest, UnwritableTotalIsReportedAndRecordsStillLoad) {
  QByteArray second = kReporterLine;
  second.replace("20240101000001", "20240101000002");  // the same id twice would be noted
  Put("Log/2024/1/2024_1_1.tl", kReporterLine + second);
  // Once the files are being read, ravtotal.xml cannot be replaced: the
  // write fails as it is put in place, on a thread of its own.
  ConsolidateLoadOptions options;
  options.after_read = [this](const QString&) {
    QDir(dir_.path()).mkdir(QStringLiteral("ravtotal.xml"));
  };

  // Told during the start, or (its window not waiting for the file) once
  // the start is finished, or ended before that.
  enum class Way { kPlain, kEarly, kDeferred, kDeferredEnded };
  for (const Way way : {Way::kPlain, Way::kEarly, Way::kDeferred, Way::kDeferredEnded}) {
    SCOPED_TRACE(static_cast<int>(way));
    messages_.shown.clear();
    RecordingProgress progress;
    ReporterTables tables;
    QDir(dir_.path()).rmdir(QStringLiteral("ravtotal.xml"));
    {
      ReporterStartup startup(dir_.path(), tables, messages_, &progress);
      startup.SetLoadOptions(options);
      if (way == Way::kEarly) startup.StartEarly();
      startup.SetDeferSnapshot(way == Way::kDeferred || way == Way::kDeferredEnded);
      ASSERT_TRUE(startup.Run());
      if (way == Way::kDeferred) startup.WriteDeferredSnapshot();
    }
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].text.contains(dir_.path() + QStringLiteral("/ravtotal.xml")))
        << messages_.shown[0].text.toStdString();
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kError);
    EXPECT_EQ(tables.log_records.Count(), 2);
    EXPECT_EQ(progress.steps, (QStringList{QStringLiteral("Consolidating days reports..."),
                                           QStringLiteral("Translating XML to dataset..."),
                                           QStringLiteral("Creating indexes...")}));
    EXPECT_EQ(progress.last_maximum, 4);  // two text elements per record
    EXPECT_EQ(progress.last_position, 4);
  }
}

TEST_F(ConsolidationTest, StartUpNamesTheFilesOfUnreadableAndRepeatedRecordsInAFewLines) {
  QByteArray bad_time = kReporterLine;
  bad_time.replace("8:00:00", "25:61:00");
  // Eight days, each with an unreadable record and the same readable one.
  for (int day = 1; day <= 8; ++day) {
    Put(QStringLiteral("Log/2024/1/2024_1_%1.tl").arg(day), bad_time + kReporterLine);
  }
  ReporterTables tables;
  ReporterStartup startup(dir_.path(), tables, messages_);
  ASSERT_TRUE(startup.Run());
  EXPECT_EQ(tables.log_records.record_count(), 8);
  EXPECT_EQ(startup.SkippedText(), QStringLiteral("8 unreadable records skipped"));
  QStringList unreadable, repeated;
  for (int day = 1; day <= 5; ++day) {
    unreadable << QStringLiteral("Log/2024/1/2024_1_%1.tl: 1 record").arg(day);
    repeated << QStringLiteral("Log/2024/1/2024_1_%1.tl: 1 record also in Log/2024/1/2024_1_1.tl")
                    .arg(day + 1);
  }
  EXPECT_EQ(messages_.Texts(),
            (QStringList{QStringLiteral("8 records could not be read and are left out. They stay "
                                        "as they are in their files:\n") +
                             unreadable.join(u'\n') + QStringLiteral("\nand 3 more files"),
                         QStringLiteral("7 records of the log repeat an earlier one's TaskId; "
                                        "every copy is shown and counted:\n") +
                             repeated.join(u'\n') + QStringLiteral("\nand 2 more files")}));
  EXPECT_EQ(messages_.shown.value(0).icon, MsgIcon::kWarning);
}

// A day log's temporary left by a killed save goes before the folder is
// listed, whether the listing is made early on its own thread or by Run; one
// written after the start may be another program's save on its way.
TEST_F(ConsolidationTest, StaleDayLogTemporariesAreRemovedAtStart) {
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early);
    Put("Log/2024/1/2024_1_2.tl", kReporterLine);
    Put("Log/2024/1/2024_1_2.tl.AbCdEf", kReporterLine);
    const QString stale = dir_.path() + "/Log/2024/1/2024_1_2.tl.AbCdEf";
    const QString fresh = dir_.path() + "/Log/2024/1/2024_1_3.tl.GhIjKl";
    Put("Log/2024/1/2024_1_3.tl.GhIjKl", kReporterLine);
    // Beside the year folders too, and not taken for anyone else's file.
    const QString stale_at_top = dir_.path() + "/Log/2024_1_4.tl.MnOpQr";
    const QString other = dir_.path() + "/Log/2024/1/notes.tl.StUvWx";
    Put("Log/2024_1_4.tl.MnOpQr", kReporterLine);
    Put("Log/2024/1/notes.tl.StUvWx", kReporterLine);
    // A linked folder so named is still a folder of day logs.
    Put("kept/2023/5/2023_5_2.tl", kReporterLine);
    QFile::remove(dir_.path() + "/Log/old.tl.backup");
    ASSERT_TRUE(QFile::link(dir_.path() + "/kept", dir_.path() + "/Log/old.tl.backup"));
    const auto set_time = [](const QString& path, int seconds_from_now) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds_from_now),
                                   QFileDevice::FileModificationTime));
    };
    for (const QString& old : {stale, stale_at_top, other}) set_time(old, -60);
    set_time(fresh, 60);
    const QDateTime started = QDateTime::currentDateTimeUtc();
    ReporterTables tables;
    ReporterStartup startup(dir_.path(), tables, messages_);
    startup.RemoveTemporariesBefore(started);
    if (early) startup.StartEarly();
    ASSERT_TRUE(startup.Run());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(stale_at_top));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(tables.log_records.record_count(), 2);
  }
}

TEST(MessageBoxTest, AnyTextFitsTheScreen) {
  QStringList lines;
  for (int i = 0; i < 2000; ++i)
    lines << QStringLiteral("Log/2024/1/2024_1_%1.tl: 1 record").arg(i);
  const QString text = lines.join(u'\n');
  const QString shown = ShortMessageText(text);
  EXPECT_LE(shown.count(u'\n'), 21);
  EXPECT_TRUE(shown.startsWith(lines.mid(0, 20).join(u'\n')));
  EXPECT_EQ(ShortMessageText(QStringLiteral("short")), QStringLiteral("short"));
  EXPECT_LE(ShortMessageText(QString(100000, u'x')).size(), 2010);

  // The real box: the whole text under its details, the box within reach.
  QtMessageBoxes boxes;
  int height = 0;
  QString details;
  testing::WhenModal([&](QWidget* box) {
    height = box->sizeHint().height();
    details = static_cast<QMessageBox*>(box)->detailedText();
    static_cast<QMessageBox*>(box)->accept();
  });
  boxes.Show(text, QString(), MsgIcon::kWarning, MsgButtons::kOk);
  EXPECT_GT(height, 0);
  EXPECT_LT(height, 900);
  EXPECT_EQ(details, text);
}

}  // namespace
}  // namespace ravell
