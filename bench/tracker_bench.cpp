// The tracker's start-up with a long day: loading today's day log beside
// what reading the file alone costs, and the record-by-record placing it
// replaced (on fewer records: it grows with their square).
#include <benchmark/benchmark.h>

#include <QDate>
#include <QRandomGenerator>

#include "common/daylogrecord.h"
#include "common/timetext.h"
#include "core/daylog.h"
#include "core/daylogfile.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

const QDate kDay(2004, 3, 7);

// Records in no order, many sharing a start, as a damaged or generated file has them.
QByteArray Day(int count) {
  QRandomGenerator random(7);
  QByteArray data;
  for (int i = 0; i < count; ++i) {
    DayLogRecord r;
    r.year = kDay.year();
    r.month = kDay.month();
    r.day = kDay.day();
    const int start = static_cast<int>(random.bounded(20 * 3600));
    const int end = start + static_cast<int>(random.bounded(3600));
    const auto text = [](int s) {
      return FormatTime(EncodeTime(0, 0, 0) + s / 86400.0).toLatin1();
    };
    r.time_start = text(start);
    r.time_end = text(end);
    r.time_delta = text(end - start);
    r.name = "Task " + QByteArray::number(random.bounded(40));
    r.project = random.bounded(2) ? "Design" : "Gone";
    r.task_id = "20040307" + QByteArray::number(i).rightJustified(6, '0');
    r.rate = 1250;
    data += ComposeDayLogRecord(r, DayLogForm::kTracker);
  }
  return data;
}

void BM_TrackerLoadDay(benchmark::State& state) {
  const QByteArray data = Day(static_cast<int>(state.range(0)));
  ProjectList projects;
  projects.Append("Design", "12.50");
  for (auto _ : state) {
    DayLog log(projects);
    benchmark::DoNotOptimize(LoadDayLog(data, log, kDay).loaded);
  }
}
BENCHMARK(BM_TrackerLoadDay)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A task of a project no longer listed, recorded many times at rate 0, while
// another task of that project kept its rate: the task's rate is looked for
// at each of its records and never found.
QByteArray DayOfUnratedRecords(int count) {
  QByteArray data;
  for (int i = 0; i < count; ++i) {
    DayLogRecord r;
    r.year = kDay.year();
    r.month = kDay.month();
    r.day = kDay.day();
    const int start = i * 4 % 86000;
    const auto text = [](int s) {
      return FormatTime(EncodeTime(0, 0, 0) + s / 86400.0).toLatin1();
    };
    r.time_start = text(start);
    r.time_end = text(start + 3);
    r.time_delta = text(3);
    r.name = i == 0 ? "Rated" : "Unrated";
    r.project = "Gone";
    r.task_id = "20040307" + QByteArray::number(i).rightJustified(6, '0');
    r.rate = i == 0 ? 1250 : 0;
    data += ComposeDayLogRecord(r, DayLogForm::kTracker);
  }
  return data;
}

void BM_TrackerLoadDayOfUnratedRecords(benchmark::State& state) {
  const QByteArray data = DayOfUnratedRecords(static_cast<int>(state.range(0)));
  ProjectList projects;
  projects.Append("Design", "12.50");
  for (auto _ : state) {
    DayLog log(projects);
    benchmark::DoNotOptimize(LoadDayLog(data, log, kDay).loaded);
  }
}
BENCHMARK(BM_TrackerLoadDayOfUnratedRecords)->Arg(20000)->Unit(benchmark::kMillisecond);

// The floor: reading the records of the same bytes.
void BM_TrackerReadDayRecords(benchmark::State& state) {
  const QByteArray data = Day(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadDayLogRecords(data).records.size());
}
BENCHMARK(BM_TrackerReadDayRecords)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The way it was: each record placed by a search of the rows and a recount.
void BM_TrackerInsertOneByOne(benchmark::State& state) {
  const QByteArray data = Day(static_cast<int>(state.range(0)));
  const QList<DayLogRecord> records = ReadDayLogRecords(data).records;
  ProjectList projects;
  projects.Append("Design", "12.50");
  const DateTime date = EncodeDate(kDay);
  for (auto _ : state) {
    DayLog log(projects);
    for (const DayLogRecord& r : records) {
      log.InsertSavedTask(QString::fromLatin1(r.project), QString::fromLatin1(r.name),
                          date + ParseTime(QString::fromLatin1(r.time_end)),
                          date + ParseTime(QString::fromLatin1(r.time_start)),
                          QString::fromLatin1(r.task_id), std::nullopt, r.rate);
    }
    benchmark::DoNotOptimize(log.row_count());
  }
}
BENCHMARK(BM_TrackerInsertOneByOne)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ravell
