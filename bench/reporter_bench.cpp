// The reporter's start-up work (consolidating the day logs, loading the
// records, building the key orders) on long made-up histories, against the
// least any start-up must do: read the same files and write their
// concatenation.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>

#include "analysis/analysis.h"
#include "common/atomicfile.h"
#include "common/messages.h"
#include "data/logtables.h"
#include "data/startsnapshot.h"
#include "data/startup.h"
#include "demohistory.h"
#include "report/reportengine.h"
#include "report/reportgenerator.h"
#include "report/reportrender.h"

namespace ravell {
namespace {

struct History {
  const char* name;
  int years;
  int per_day;
  bool every_day;
};

// About 30,000 records in 2,500 files, and 290,000 in 7,300.
constexpr History kHistories[] = {{"history-10y", 10, 12, false}, {"history-20y", 20, 40, true}};

class QuietMessages : public MessageBoxes {
 public:
  MsgResult Show(const QString& text, const QString&, MsgIcon, MsgButtons) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return MsgResult::kOk;
  }
};

// Generated once into the build folder and kept for later runs.
QString HistoryFolder(const History& history) {
  const QString folder = QDir::currentPath() + u'/' + QLatin1String(history.name);
  const QString done = folder + QStringLiteral("/.complete");
  if (!QFile::exists(done)) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    DemoHistoryOptions options;
    options.years = history.years;
    options.records_per_day = history.per_day;
    options.every_day = history.every_day;
    options.last_day = QDate(2025, 12, 31);
    GenerateDemoHistory(folder, options);
    WriteFileAtomic(done, QByteArray());
  }
  return folder;
}

void BM_ReporterStartup(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  int records = 0, files = 0;
  for (auto _ : state) {
    ReporterTables tables;
    ReporterStartup startup(folder, tables, messages);
    // The full consolidation alone, as every start did before the snapshot.
    startup.SetUseSnapshot(false);
    if (!startup.Run()) state.SkipWithError("no day log files");
    records = tables.log_records.record_count();
    files = startup.result().files;
  }
  state.counters["records"] = records;
  state.counters["files"] = files;
}
BENCHMARK(BM_ReporterStartup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A start after a day log changed: the full consolidation, then the
// snapshot written for the next start.
void BM_ReporterColdStart(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(StartSnapshotPath(folder));
    state.ResumeTiming();
    ReporterTables tables;
    ReporterStartup startup(folder, tables, messages);
    if (!startup.Run() || startup.result().warm) state.SkipWithError("not a cold start");
  }
  state.counters["snapshot MB"] = QFileInfo(StartSnapshotPath(folder)).size() / 1e6;
}
BENCHMARK(BM_ReporterColdStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same until the window can show: the snapshot is written afterwards
// (not timed), as the program does.
void BM_ReporterColdStartReady(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(StartSnapshotPath(folder));
    state.ResumeTiming();
    ReporterTables tables;
    ReporterStartup startup(folder, tables, messages);
    startup.SetDeferSnapshot(true);
    if (!startup.Run() || startup.result().warm) state.SkipWithError("not a cold start");
    state.PauseTiming();
    startup.WriteDeferredSnapshot();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReporterColdStartReady)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One start, so that the snapshot of the history's day logs is there.
void WriteSnapshotOf(const QString& folder) {
  QuietMessages messages;
  ReporterTables tables;
  ReporterStartup(folder, tables, messages).Run();
}

// A start finding every day log as the last one left it.
void BM_ReporterWarmStart(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  WriteSnapshotOf(folder);
  for (auto _ : state) {
    ReporterTables tables;
    ReporterStartup startup(folder, tables, messages);
    if (!startup.Run() || !startup.result().warm) state.SkipWithError("not a warm start");
  }
}
BENCHMARK(BM_ReporterWarmStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The start of every day: the tracker has written today's day log since
// the last start, so the files from it on in the walk are read again and
// the rest taken from the snapshot. Timed until the window can show.
void BM_ReporterDayChangedStart(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  // Today: the history's last day.
  QString today;
  QDate last;
  QDirIterator it(folder + QStringLiteral("/Log"), {QStringLiteral("*.tl")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QStringList parts = it.fileInfo().completeBaseName().split(u'_');
    const QDate date =
        parts.size() == 3 ? QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QDate();
    if (date.isValid() && date > last) {
      last = date;
      today = path;
    }
  }
  const QByteArray original = ReadWholeFile(today);
  // A record of its own: another record id, so no note of a repeat.
  const QByteArray record =
      original.left(original.indexOf('\n') + 1).replace("<TaskId>", "<TaskId>9");
  WriteSnapshotOf(folder);
  int reused = 0, files = 0;
  bool more = false;
  for (auto _ : state) {
    state.PauseTiming();
    more = !more;
    WriteFileAtomic(today, more ? original + record : original);
    state.ResumeTiming();
    ReporterTables tables;
    ReporterStartup startup(folder, tables, messages);
    startup.SetDeferSnapshot(true);
    if (!startup.Run() || startup.result().warm || startup.result().reused == 0) {
      state.SkipWithError("not a start from the snapshot in part");
    }
    reused = startup.result().reused;
    files = startup.result().files;
    state.PauseTiming();
    startup.WriteDeferredSnapshot();
    state.ResumeTiming();
  }
  WriteFileAtomic(today, original);
  state.counters["files read"] = files - reused;
}
BENCHMARK(BM_ReporterDayChangedStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The warm start's read of the snapshot alone: the check of every listed
// file and the records, texts and key orders taken from it.
void BM_ReadStartSnapshot(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  ReporterTables tables;
  WriteSnapshotOf(folder);
  const DayLogListing listing = ListDayLogs(folder, messages);
  const FileStat total = StatFile(folder + QStringLiteral("/ravtotal.xml"));
  for (auto _ : state) {
    StartSnapshot snapshot;
    if (!ReadStartSnapshot(StartSnapshotPath(folder), listing, total, &snapshot,
                           tables.log_records)) {
      state.SkipWithError("snapshot refused");
    }
  }
  state.counters["MB"] = static_cast<double>(QFileInfo(StartSnapshotPath(folder)).size()) / 1e6;
}
BENCHMARK(BM_ReadStartSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Listing the Log folder: what a warm start waits for, with the look at
// each listed file, before its window may show.
void BM_ListDayLogs(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  int count = 0;
  for (auto _ : state) count = ListDayLogs(folder, messages).count;
  state.counters["files"] = count;
}
BENCHMARK(BM_ListDayLogs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// All a warm window waits for: the listing and the comparison of every
// listed file with the snapshot, up to where its records would be read.
void BM_DayLogsUnchanged(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  QuietMessages messages;
  ReporterTables tables;
  WriteSnapshotOf(folder);
  struct Unchanged {};
  for (auto _ : state) {
    const DayLogListing listing = ListDayLogs(folder, messages);
    const FileStat total = StatFile(folder + QStringLiteral("/ravtotal.xml"));
    StartSnapshot snapshot;
    bool unchanged = false;
    try {
      ReadStartSnapshot(StartSnapshotPath(folder), listing, total, &snapshot, tables.log_records,
                        [](bool all) {
                          if (all) throw Unchanged();
                        });
    } catch (const Unchanged&) {
      unchanged = true;
    }
    if (!unchanged) state.SkipWithError("snapshot refused");
  }
}
BENCHMARK(BM_DayLogsUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadAndConcatenate(benchmark::State& state) {
  const QString folder = HistoryFolder(kHistories[state.range(0)]);
  // The file list is not timed: the baseline does only the reading and writing.
  QStringList files;
  QDirIterator it(folder + QStringLiteral("/Log"), {QStringLiteral("*.tl")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  std::sort(files.begin(), files.end());
  for (auto _ : state) {
    QByteArray all;
    for (const QString& path : files) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("unreadable file");
      all += file.readAll();
    }
    WriteFileAtomic(folder + QStringLiteral("/concatenation.xml"), all);
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ReadAndConcatenate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The 20-year history loaded once for the analysis cases.
ReporterTables& LoadedHistory() {
  static ReporterTables* tables = [] {
    auto* loaded = new ReporterTables;
    QuietMessages messages;
    ReporterStartup(HistoryFolder(kHistories[1]), *loaded, messages).Run();
    return loaded;
  }();
  return *tables;
}

// Apply with a condition that differs from the last one each time, so every
// run copies the passing records, builds the tree and rebuilds the orders;
// in the expanded (Arg 0) and the short grouping form (Arg 1).
void BM_ApplyChangedCondition(benchmark::State& state) {
  ReporterTables& tables = LoadedHistory();
  ReporterAnalysis analysis(tables);
  if (state.range(0) == 1) analysis.grouping().RadioDateShortClick();
  FilterSettings settings;
  settings.period = true;
  settings.from = QDate(1990, 1, 1);
  settings.to = QDate(2030, 12, 31);
  analysis.StartQueryButtonClick({}, true);
  for (auto _ : state) {
    settings.to = settings.to.addDays(1);  // every record still passes
    analysis.StartQueryButtonClick(settings);
  }
  state.counters["records"] = tables.display_log.record_count();
  state.counters["nodes"] = analysis.tree().node_count();
}
BENCHMARK(BM_ApplyChangedCondition)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The tree alone over the whole history, in the expanded and short forms.
void BM_BuildTree(benchmark::State& state) {
  ReporterTables& tables = LoadedHistory();
  ReporterAnalysis analysis(tables);
  if (state.range(0) == 1) analysis.grouping().RadioDateShortClick();
  analysis.StartQueryButtonClick({}, true);
  DataTreeModel tree;
  const int levels = analysis.levels();
  for (auto _ : state) tree.Build(tables.display_log, levels, QString::fromLatin1(kAllRecords));
  state.counters["nodes"] = tree.node_count();
}
BENCHMARK(BM_BuildTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The report needs fonts, so a GUI application; offscreen unless told.
void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "reporter_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// "Generate" of the whole 10-year history: the report laid out over the
// root node and written to a PDF file (Arg 1) or only laid out (Arg 0).
void BM_ReportOfTenYears(benchmark::State& state) {
  EnsureGuiApplication();
  ReporterTables tables;
  QuietMessages messages;
  ReporterStartup(HistoryFolder(kHistories[0]), tables, messages).Run();
  ReporterAnalysis analysis(tables);
  QuickReport report;
  analysis.StartQueryButtonClick({}, true);
  report.BindReportGroups(analysis.grouping().Key());
  SystemClock clock;
  ReportGenerator generator(report, analysis, clock);
  const bool pdf = state.range(0) == 1;
  // Kept for a look at the pages afterwards.
  const QString pdf_path = QDir::currentPath() + QStringLiteral("/report-10y.pdf");
  size_t pages = 0, bytes = 0;
  for (auto _ : state) {
    generator.GenerateReportClick([&] { return ApplyReportDefaults(report, analysis); },
                                  [&](const ReportDocument& document) {
                                    pages = document.pages.size();
                                    if (!pdf) return;
                                    SaveReport(document, pdf_path, "Ravell Report");
                                    bytes = static_cast<size_t>(QFileInfo(pdf_path).size());
                                  });
  }
  state.counters["records"] = tables.display_log.record_count();
  state.counters["pages"] = static_cast<double>(pages);
  if (pdf) state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReportOfTenYears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ravell
