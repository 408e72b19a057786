#include "data/startsnapshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>
#include <random>

#include "../support/recordingmessages.h"
#include "analysis/analysis.h"
#include "common/atomicfile.h"
#include "data/logtables.h"
#include "data/rawbytes.h"
#include "data/startup.h"
#include "demohistory.h"

namespace ravell {
namespace {

using testing::RecordingMessages;

// A start-up's whole outcome as text: every value and text id of every
// record, the key order, where each record came from, what each file held,
// the counts and what the user was told.
struct Outcome {
  bool warm = false;
  int reused = 0;           // files taken from the snapshot
  bool early_warm = false;  // what the early thread told before the records were in
  QStringList state;
  QByteArray total;
};

class StartSnapshotTest : public ::testing::Test {
 protected:
  StartSnapshotTest() {
    DemoHistoryOptions options;
    options.years = 1;
    options.last_day = QDate(2024, 6, 28);
    options.records_per_day = 6;
    options.seed = 11;
    GenerateDemoHistory(dir_.path(), options);
    // A damaged record and a repeated TaskId, so the notes have work too.
    QByteArray day = ReadWholeFile(Path("Log/2024/6/2024_6_3.tl"));
    const qsizetype second_line = day.indexOf('\n') + 1;
    QByteArray damaged = day;
    damaged.insert(second_line,
                   "<TaskInstance><Year>2024</Year><TimeStart>9:7x</TaskInstance>\r\n");
    WriteFileAtomic(Path("Log/2024/6/2024_6_3.tl"), damaged);
    WriteFileAtomic(Path("Log/2024/6/copy.tl"), day.left(second_line));
    Settle();
  }
  QString Path(const QString& relative) const { return dir_.path() + u'/' + relative; }

  // Files written an hour ago: settled, as a start finds them on most days.
  // `recent_only`: only those written in the last ten minutes, so the
  // others stay as a snapshot found them.
  void Settle(bool recent_only = false) {
    QDirIterator it(Path("Log"), {"*.tl"}, QDir::Files, QDirIterator::Subdirectories);
    const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    while (it.hasNext()) {
      const QString file = it.next();
      if (recent_only && it.fileInfo().lastModified().secsTo(QDateTime::currentDateTime()) > 600) {
        continue;
      }
      ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }
  }
  // Without the damaged record: only files up to the first not all as the
  // programs write them are ever taken from a snapshot alone.
  void Repair() {
    QByteArray day = ReadWholeFile(Path("Log/2024/6/2024_6_3.tl"));
    const qsizetype bad = day.indexOf("<TaskInstance><Year>2024</Year><TimeStart>9:7x");
    ASSERT_GE(bad, 0);
    day.remove(bad, day.indexOf('\n', bad) + 1 - bad);
    WriteFileAtomic(Path("Log/2024/6/2024_6_3.tl"), day);
    Settle();
  }

  // `early`: the folder is listed and the snapshot read on a thread first,
  // as the program does while its windows are built; the window's first
  // Apply runs on the records as soon as they are in, while that thread
  // finishes the rest.
  // `folder`: another program folder than the fixture's.
  Outcome Start(bool use_snapshot = true, bool plain_load = false,
                const ConsolidateLoadOptions& options = {}, bool early = false,
                const QString& folder = QString()) {
    ReporterTables tables;
    RecordingMessages messages;
    ReporterStartup startup(folder.isEmpty() ? dir_.path() : folder, tables, messages);
    startup.SetUseSnapshot(use_snapshot);
    startup.SetPlainLoad(plain_load);
    startup.SetLoadOptions(options);
    Outcome outcome;
    int shown = -1, shows = 0;
    const auto show = [&] {
      ReporterAnalysis analysis(tables);
      analysis.StartQueryButtonClick(FilterSettings(), true);
      shown = tables.display_log.record_count();
      ++shows;
    };
    if (early) {
      startup.StartEarly();
      outcome.early_warm = startup.EarlyWarm();
    }
    if (!startup.Run(early ? std::function<void()>(show) : nullptr)) return outcome;
    if (early) {
      EXPECT_EQ(shows, 1);
      EXPECT_EQ(shown, tables.log_records.record_count());
    }
    outcome.warm = startup.result().warm;
    outcome.reused = startup.result().reused;
    const StartupResult& r = startup.result();
    QStringList& s = outcome.state;
    s << QStringLiteral("files %1 lines %2 records %3 skipped %4 decoded %5")
             .arg(r.files)
             .arg(r.lines)
             .arg(r.load.records)
             .arg(r.load.skipped)
             .arg(r.load.decoded)
      << startup.SkippedText() << messages.Texts();
    const RecordTable& log = tables.log_records;
    for (int record = 0; record < log.record_count(); ++record) {
      QString line;
      for (int f = 0; f < log.field_count(); ++f) {
        if (log.IsNull(record, f)) {
          line += "|-";
        } else if (log.fields()[f].type == FieldType::kText) {
          line += QStringLiteral("|%1:%2").arg(log.TextId(record, f)).arg(log.Text(record, f));
        } else if (log.fields()[f].type == FieldType::kDouble) {
          line += u'|' + QString::number(log.Double(record, f), 'g', 17);
        } else {
          line += u'|' + QString::number(log.Int(record, f));
        }
      }
      line += u'|' + tables.sources.FilesOf(log, record).join(u',');
      s << line;
    }
    s << log.order() + QStringLiteral(" at %1 of %2").arg(log.Position()).arg(log.Current());
    for (int record : log.ViewRecords()) s.last() += u' ' + QString::number(record);
    for (const QString& file : tables.sources.files()) {
      const LoadedDayFiles::Stamp stamp = tables.day_files.Known(file);
      QString line = QStringLiteral("%1 %2 %3 %4")
                         .arg(file)
                         .arg(stamp.exists)
                         .arg(stamp.size)
                         .arg(QString::fromLatin1(stamp.hash.toHex()));
      for (const FileRecord& record : stamp.records) line += u' ' + record.task_id;
      s << line;
    }
    // Every key order, as the snapshot may hold them built.
    RecordTable& table = tables.log_records;
    for (const QString& order : table.OrderNames()) {
      table.SetOrder(order);
      s << order;
      for (int record : table.ViewRecords()) s.last() += u' ' + QString::number(record);
    }
    outcome.total =
        ReadWholeFile((folder.isEmpty() ? dir_.path() : folder) + QStringLiteral("/ravtotal.xml"));
    return outcome;
  }

  // A full start over a copy of the day logs, its paths told as the
  // fixture's: the snapshot and ravtotal.xml here stay as they are.
  Outcome FullOfCopy() {
    QTemporaryDir copy;
    QDirIterator it(Path("Log"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString from = it.next();
      const QString to = copy.path() + from.mid(dir_.path().size());
      QDir().mkpath(QFileInfo(to).path());
      EXPECT_TRUE(QFile::copy(from, to));
    }
    Outcome outcome = Start(false, false, {}, false, copy.path());
    for (QString& line : outcome.state) line.replace(copy.path(), dir_.path());
    return outcome;
  }

  QTemporaryDir dir_;
};

TEST_F(StartSnapshotTest, AnUnchangedFolderLoadsFromTheSnapshotExactlyAsInFull) {
  const Outcome full = Start(false);
  ASSERT_GT(full.state.size(), 1000);
  EXPECT_FALSE(QFileInfo::exists(StartSnapshotPath(dir_.path())));
  const Outcome first = Start();
  EXPECT_FALSE(first.warm);
  EXPECT_TRUE(QFileInfo::exists(StartSnapshotPath(dir_.path())));
  const QDateTime total_written = QFileInfo(Path("ravtotal.xml")).lastModified();
  const Outcome warm = Start();
  EXPECT_TRUE(warm.warm);
  EXPECT_EQ(warm.state, full.state);
  const Outcome early = Start(true, false, {}, true);
  EXPECT_TRUE(early.warm);
  EXPECT_EQ(early.state, full.state);
  EXPECT_EQ(early.total, full.total);
  EXPECT_EQ(first.state, full.state);
  EXPECT_EQ(warm.total, full.total);
  // Its bytes are already right: not written again.
  EXPECT_EQ(QFileInfo(Path("ravtotal.xml")).lastModified(), total_written);
}

TEST_F(StartSnapshotTest, AnyChangeOrDoubtMeansAFullConsolidation) {
  const QLocale locale;
  const QString day = "Log/2024/6/2024_6_4.tl";
  const auto same_size_other_bytes = [&] {
    QByteArray bytes = ReadWholeFile(Path(day));
    bytes.replace("<Rate>", "<Rat3>");
    WriteFileAtomic(Path(day), bytes);
    Settle();  // even with the old size and times, it is another file
  };
  const auto damage_snapshot = [&](qsizetype at) {
    QByteArray bytes = ReadWholeFile(StartSnapshotPath(dir_.path()));
    bytes[at < 0 ? bytes.size() + at : at] ^= 0x20;
    WriteFileAtomic(StartSnapshotPath(dir_.path()), bytes);
  };
  // Four bytes changed and the checksum made to fit them: the reader's own
  // checks must refuse it.
  const auto rewrite_summed = [&](qsizetype at, qint32 value) {
    QByteArray bytes = ReadWholeFile(StartSnapshotPath(dir_.path()));
    std::memcpy(bytes.data() + at, &value, 4);
    Checksum sum;
    sum.Add(bytes.constData() + 8, bytes.size() - 16);
    const quint64 value_sum = sum.Value();
    std::memcpy(bytes.data() + bytes.size() - 8, &value_sum, 8);
    WriteFileAtomic(StartSnapshotPath(dir_.path()), bytes);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"same size, other bytes", same_size_other_bytes},
      {"a record added",
       [&] {
         QFile file(Path(day));
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write(ReadWholeFile(Path(day)).left(ReadWholeFile(Path(day)).indexOf('\n') + 1));
         file.close();
         Settle();
       }},
      {"only its time changed",
       [&] {
         const timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
         utimensat(AT_FDCWD, QFile::encodeName(Path(day)).constData(), times, 0);
       }},
      {"a file added",
       [&] {
         WriteFileAtomic(Path("Log/2024/6/2024_6_30.tl"), ReadWholeFile(Path(day)));
         Settle();
       }},
      {"a file removed", [&] { ASSERT_TRUE(QFile::remove(Path("Log/2024/6/2024_6_6.tl"))); }},
      {"a file renamed",
       [&] {
         ASSERT_TRUE(
             QFile::rename(Path("Log/2024/6/2024_6_5.tl"), Path("Log/2024/6/2024_6_5b.tl")));
       }},
      {"ravtotal.xml removed", [&] { QFile::remove(Path("ravtotal.xml")); }},
      {"ravtotal.xml changed", [&] { WriteFileAtomic(Path("ravtotal.xml"), "<RAVTotal>\r\n"); }},
      {"snapshot damaged inside", [&] { damage_snapshot(5000); }},
      {"snapshot damaged in its checksum", [&] { damage_snapshot(-1); }},
      {"snapshot cut short",
       [&] {
         const QByteArray bytes = ReadWholeFile(StartSnapshotPath(dir_.path()));
         WriteFileAtomic(StartSnapshotPath(dir_.path()), bytes.left(bytes.size() / 2));
       }},
      {"snapshot of another format", [&] { rewrite_summed(8, 3); }},
      {"snapshot counting more texts than it holds", [&] { rewrite_summed(12, 0x7fffffff); }},
      {"snapshot of another locale",
       [&] {
         QLocale::setDefault(
             QLocale(locale.language() == QLocale::German ? QLocale::French : QLocale::German));
       }},
  };
  bool early = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QLocale::setDefault(locale);
    ASSERT_FALSE(Start().state.isEmpty());  // leaves a snapshot of the folder as it is
    ASSERT_TRUE(Start().warm);
    c.change();
    early = !early;  // the snapshot checked on the program's early thread, or at once
    const Outcome after = Start(true, false, {}, early);
    EXPECT_FALSE(after.warm);
    const Outcome full = Start(false);
    EXPECT_EQ(after.state, full.state);
    EXPECT_EQ(after.total, full.total);
  }
  QLocale::setDefault(locale);
}

// The window shows before the records are in when the day logs are those of
// the snapshot; should the snapshot prove damaged as it is read, the records
// still come from a full consolidation.
TEST_F(StartSnapshotTest, TheWindowMayShowFirstOnlyOverUnchangedDayLogs) {
  const Outcome full = Start(false);
  ASSERT_FALSE(Start().warm);
  const Outcome warm = Start(true, false, {}, true);
  EXPECT_TRUE(warm.early_warm);
  EXPECT_TRUE(warm.warm);

  QByteArray bytes = ReadWholeFile(StartSnapshotPath(dir_.path()));
  bytes[bytes.size() - 1] ^= 0x20;
  WriteFileAtomic(StartSnapshotPath(dir_.path()), bytes);
  const Outcome damaged = Start(true, false, {}, true);
  EXPECT_TRUE(damaged.early_warm);
  EXPECT_FALSE(damaged.warm);
  EXPECT_EQ(damaged.state, full.state);
  EXPECT_EQ(damaged.total, full.total);

  ASSERT_TRUE(Start().warm);
  QFile::remove(Path("Log/2024/6/2024_6_6.tl"));
  const Outcome changed = Start(true, false, {}, true);
  EXPECT_FALSE(changed.early_warm);
  EXPECT_FALSE(changed.warm);
  EXPECT_EQ(changed.state, Start(false).state);
}

// A start whose window closed before it took the records (Run never came)
// still finishes its load and tells that ravtotal.xml could not be written:
// here the snapshot proves damaged as it is read, and the consolidation
// that follows cannot write past a file size limit.
TEST_F(StartSnapshotTest, ALoadTheWindowNeverTookStillTellsItsFailure) {
  ASSERT_FALSE(Start().state.isEmpty());
  ASSERT_TRUE(Start().warm);
  QByteArray damaged = ReadWholeFile(StartSnapshotPath(dir_.path()));
  damaged[damaged.size() - 1] ^= 0x20;
  const QByteArray total = ReadWholeFile(Path("ravtotal.xml"));
  IgnoreFileSizeSignal();
  enum class End { kRun, kFinished, kDestroyed };
  for (const End end : {End::kRun, End::kFinished, End::kDestroyed}) {
    SCOPED_TRACE(static_cast<int>(end));
    WriteFileAtomic(StartSnapshotPath(dir_.path()), damaged);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ReporterTables tables;
    RecordingMessages messages;
    {
      ReporterStartup startup(dir_.path(), tables, messages);
      startup.SetDeferSnapshot(true);
      startup.StartEarly();
      EXPECT_TRUE(startup.EarlyWarm());
      if (end == End::kRun) EXPECT_TRUE(startup.Run());
      if (end != End::kDestroyed) startup.WriteDeferredSnapshot();
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(ReadWholeFile(Path("ravtotal.xml")), total);
    EXPECT_TRUE(messages.Texts().join(u'\n').contains("ravtotal.xml"))
        << messages.Texts().join(u'\n').toStdString();
  }
}

// The one-pass load reads files on their own while they are as written and
// falls back to their concatenation after the first that is not; either
// way it must give what the whole consolidated text gives: here with files
// whose records run across their end, tails that could begin a record with
// the next file, junk, empty files and an unreadable one, at random places
// of the walk. However many threads read ahead, and however little each may
// hold, the files are taken in the walk's order.
TEST_F(StartSnapshotTest, TheOnePassLoadGivesWhatThePlainLoadGives) {
  QByteArray line = ReadWholeFile(Path("Log/2024/6/2024_6_4.tl"));
  line.truncate(line.indexOf('\n') + 1);
  const QByteArray odd[] = {
      "",
      "<TaskInstance><Year>2024</Year><Month>6</Month>",  // runs into the next file
      "<Task",
      "Instance><Prolog></Prolog></TaskInstance>\r\n",
      "junk <x> \r\n",
      "<TaskInstance><Prolog></Prolog><Year>2024</Year><Month>6</Month><Day>1</Day>"
      "<TimeStart>8:00:00</TimeStart><TimeEnd>9:00:00</TimeEnd><TimeDelta>1:00:00</TimeDelta>"
      "<Name>\xfc\xbc</Name><Project>P</Project><TaskId>x</TaskId><Rate>1</Rate></TaskInstance>",
      line,
  };
  std::mt19937 random(26);
  QDirIterator it(Path("Log"), {"*.tl"}, QDir::Files, QDirIterator::Subdirectories);
  QStringList days;
  while (it.hasNext()) days << it.next();
  days.sort();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (int n = 0; n < 6; ++n) {
      const QString day = days[random() % days.size()];
      const QString file = QStringLiteral("%1_%2.tl").arg(day.chopped(3)).arg(round * 10 + n);
      WriteFileAtomic(file, odd[random() % std::size(odd)] + odd[random() % std::size(odd)]);
    }
    // A record that begins at the end of one file and goes on in the next.
    const QString day = days[random() % days.size()].chopped(3);
    WriteFileAtomic(day + "_a.tl", line + "<Task");
    WriteFileAtomic(day + "_b.tl", "Instance>" + line.mid(14));
    if (round == 3) {  // a day log that cannot be read
      ASSERT_TRUE(QFile::link(Path("no-such-file"), days[days.size() / 2].chopped(3) + "_x.tl"));
    }
    Settle();
    const Outcome plain = Start(false, true);
    ASSERT_GT(plain.state.size(), 1000);
    const ConsolidateLoadOptions reads[] = {{0, 0}, {1, 8 << 20}, {1, 1}, {2, 1}, {3, 4096}};
    for (const ConsolidateLoadOptions& read : reads) {
      SCOPED_TRACE(QStringLiteral("%1 readers, %2 bytes ahead")
                       .arg(read.readers)
                       .arg(read.read_ahead_bytes)
                       .toStdString());
      const Outcome one_pass = Start(false, false, read);
      EXPECT_EQ(one_pass.state, plain.state);
      EXPECT_EQ(one_pass.total, plain.total);
    }
    // On the loading thread, its messages shown afterwards in their order.
    QFile::remove(StartSnapshotPath(dir_.path()));
    const Outcome early = Start(true, false, {}, true);
    EXPECT_FALSE(early.warm);
    EXPECT_EQ(early.state, plain.state);
    EXPECT_EQ(early.total, plain.total);
  }
}

// The window shows before the snapshot is written; written afterwards, it
// serves the next start exactly as one written at once, and it is not
// written at all when the records changed in between.
TEST_F(StartSnapshotTest, ADeferredSnapshotIsWrittenOnlyOfTheRecordsAsLoaded) {
  const Outcome full = Start(false);
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change);
    QFile::remove(StartSnapshotPath(dir_.path()));
    ReporterTables tables;
    RecordingMessages messages;
    ReporterStartup startup(dir_.path(), tables, messages);
    startup.SetDeferSnapshot(true);
    ASSERT_TRUE(startup.Run());
    EXPECT_FALSE(QFileInfo::exists(StartSnapshotPath(dir_.path())));
    if (change) {
      tables.log_records.Append();
      tables.log_records.Post();
    }
    startup.WriteDeferredSnapshot();
    EXPECT_EQ(QFileInfo::exists(StartSnapshotPath(dir_.path())), !change);
    const Outcome next = Start();
    EXPECT_EQ(next.warm, !change);
    EXPECT_EQ(next.state, full.state);
    EXPECT_EQ(next.total, full.total);
  }
}

// Settled means settled when read, however late the snapshot is written:
// the file just written is read again next time, the others are not.
TEST_F(StartSnapshotTest, ADeferredSnapshotOfAFileJustWrittenDoesNotVouchForIt) {
  Repair();
  WriteFileAtomic(Path("Log/2024/6/2024_6_28.tl"), ReadWholeFile(Path("Log/2024/6/2024_6_4.tl")));
  {
    ReporterTables tables;
    RecordingMessages messages;
    ReporterStartup startup(dir_.path(), tables, messages);
    startup.SetDeferSnapshot(true);
    ASSERT_TRUE(startup.Run());
    QThread::msleep(static_cast<unsigned long>(kSettledNs / 1000000 + 200));
    startup.WriteDeferredSnapshot();
  }
  const Outcome next = Start();
  EXPECT_FALSE(next.warm);
  EXPECT_GT(next.reused, 0);
  const Outcome full = Start(false);  // keeps no snapshot
  EXPECT_EQ(next.state, full.state);
  EXPECT_EQ(next.total, full.total);
}

TEST_F(StartSnapshotTest, AFileJustWrittenIsReadAgainUntilItSettles) {
  Repair();
  ASSERT_FALSE(Start().state.isEmpty());
  ASSERT_TRUE(QFileInfo::exists(StartSnapshotPath(dir_.path())));
  // The tracker saving today: it may save again within the same tick.
  WriteFileAtomic(Path("Log/2024/6/2024_6_28.tl"), ReadWholeFile(Path("Log/2024/6/2024_6_4.tl")));
  const Outcome after_save = Start();
  EXPECT_FALSE(after_save.warm);
  const Outcome unsettled = Start();
  EXPECT_FALSE(unsettled.warm);
  EXPECT_GT(unsettled.reused, 0);
  Settle(true);
  const Outcome settled = Start();
  EXPECT_FALSE(settled.warm);
  EXPECT_GT(settled.reused, 0);
  EXPECT_TRUE(Start().warm);
  const Outcome full = Start(false);
  EXPECT_EQ(unsettled.state, full.state);
  EXPECT_EQ(settled.state, full.state);
}

// A start after some day logs changed takes the files before the first
// changed one from the snapshot and reads the rest: the same records, ids,
// orders, notes and ravtotal.xml as reading them all, or else a full
// consolidation where going on could differ.
TEST_F(StartSnapshotTest, ChangedFilesAreReadAgainAndTheRestTakenFromTheSnapshot) {
  Repair();
  QDirIterator it(Path("Log"), {"*.tl"}, QDir::Files, QDirIterator::Subdirectories);
  QStringList days;
  while (it.hasNext()) days << it.next().mid(dir_.path().size() + 1);
  days.sort();                                // the walk's order, in this folder
  const QString last = "Log/2024/6/copy.tl";  // last of the walk
  const QString middle = "Log/2024/3/2024_3_5.tl";
  const QByteArray line =
      ReadWholeFile(Path(middle)).left(ReadWholeFile(Path(middle)).indexOf('\n') + 1);
  const auto append = [&](const QString& file, const QByteArray& bytes) {
    QFile out(Path(file));
    ASSERT_TRUE(out.open(QIODevice::Append));
    out.write(bytes);
  };
  const auto with_task_id = [&](const QByteArray& id) {
    QByteArray record = line;
    const qsizetype from = record.indexOf("<TaskId>") + 8;
    record.replace(from, record.indexOf("</TaskId>") - from, id);
    return record;
  };
  // A TaskId held by a record of an earlier file.
  QByteArray held = ReadWholeFile(Path("Log/2024/1/2024_1_10.tl"));
  held = held.mid(held.indexOf("<TaskId>") + 8);
  held.truncate(held.indexOf("</TaskId>"));
  struct Case {
    const char* what;
    std::function<void()> change;
    bool continued;
  };
  const Case cases[] = {
      {"a record added to the last file", [&] { append(last, line); }, true},
      {"a file added at the end", [&] { WriteFileAtomic(Path("Log/2024/6/zz.tl"), line); }, true},
      {"that file removed again", [&] { ASSERT_TRUE(QFile::remove(Path("Log/2024/6/zz.tl"))); },
       true},
      {"a file in the middle changed", [&] { append(middle, line); }, true},
      {"the last file removed", [&] { ASSERT_TRUE(QFile::remove(Path(last))); }, true},
      {"a new file with an earlier file's TaskId", [&] { append(last, with_task_id(held)); }, true},
      {"a new record with a TaskId of bytes no earlier file has",
       [&] { append(last, with_task_id("\xe9x")); }, true},
      {"a record that cannot be read",
       [&] { append(last, with_task_id("x").replace("<Month>3<", "<Month>13<")); }, true},
      {"the first file changed", [&] { append(days.first(), line); }, false},
      {"ravtotal.xml changed",
       [&] {
         append("ravtotal.xml", " ");
         append(last, line);
       },
       false},
      {"a TaskId escaped to more than the field holds that an earlier file has",
       [&] {
         // Four bytes of 0x80 and above: twenty escaped, two characters.
         append(middle, with_task_id("\xc3\xa9\xc3\xa9"));
         Settle(true);
         ASSERT_GT(Start().reused, 0);
         append(last, with_task_id("\xc3\xa9\xc3\xa9"));
       },
       false},
      {"a new record with a TaskId not plain that an earlier file has",
       [&] {
         append(middle, with_task_id("\xe9y"));
         Settle(true);
         ASSERT_GT(Start().reused, 0);
         append(last, with_task_id("\xe9y"));
       },
       false},
      {"a snapshot that fails its checksum",
       [&] {
         // Its first file without records, so that the records' count
         // cannot tell; the second's place in ravtotal.xml made wrong.
         WriteFileAtomic(Path(days[0]), QByteArray());
         Settle(true);
         ASSERT_FALSE(Start().warm);
         QByteArray bytes = ReadWholeFile(StartSnapshotPath(dir_.path()));
         const QString second = Path(days[1]);
         const qsizetype at = bytes.indexOf(
             QByteArray(reinterpret_cast<const char*>(second.utf16()), second.size() * 2));
         ASSERT_GT(at, 0);
         const qint64 wrong = 100;
         std::memcpy(bytes.data() + at + second.size() * 2, &wrong, sizeof wrong);
         WriteFileAtomic(StartSnapshotPath(dir_.path()), bytes);
         append(days[1], line);
       },
       false},
      {"a record that runs into the next file",
       [&] { append(middle, "<TaskInstance><Year>2024</Year>"); }, false},
  };
  const QByteArray middle_bytes = ReadWholeFile(Path(middle));
  const QByteArray last_bytes = ReadWholeFile(Path(last));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(Start().state.isEmpty());  // a snapshot of the folder as it is
    ASSERT_TRUE(Start().warm);
    c.change();
    Settle(true);
    const Outcome after = Start();
    EXPECT_FALSE(after.warm);
    EXPECT_EQ(after.reused > 0, c.continued);
    // The snapshot it leaves serves the next start.
    const Outcome next = Start();
    EXPECT_TRUE(next.warm);
    const Outcome full = Start(false);  // keeps no snapshot
    EXPECT_EQ(after.state, full.state);
    EXPECT_EQ(after.total, full.total);
    EXPECT_EQ(next.state, full.state);
  }

  WriteFileAtomic(Path(middle), middle_bytes);
  WriteFileAtomic(Path(last), last_bytes);
  Settle(true);

  // Random changes, many files at once, some continued from another
  // continued start's snapshot.
  std::mt19937 random(14);
  int continued = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
      // Mostly late in the walk, where today's file is.
      const int at =
          static_cast<int>(days.size() - 1 - random() % (random() % 2 ? 8 : days.size()));
      const QString day = days[at];
      switch (random() % 4) {
        case 0:
          append(day, line);
          break;
        case 1:
          append(day, with_task_id(held + QByteArray::number(round)));
          break;
        case 2:
          append(day, with_task_id(held));
          break;
        default:
          WriteFileAtomic(Path(day.chopped(3) + QStringLiteral("_%1.tl").arg(round)), line);
      }
    }
    if (random() % 2) Settle(true);
    const Outcome after = Start();
    continued += after.reused > 0 && !after.warm;
    const Outcome full = FullOfCopy();
    EXPECT_EQ(after.state, full.state);
    EXPECT_EQ(after.total, full.total);
  }
  EXPECT_GT(continued, 3);
}

}  // namespace
}  // namespace ravell
