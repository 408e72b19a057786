/*
 * Writes a sample project list and a run of day log files under a program folder, for demos. The
 * five sample projects go into projects.lst with their rates first, and each record later takes
 * its rate from that list. Then, for each day from the day after the date `years` back up to
 * `last_day`, a day file is composed from random records laid end to end from a morning start. One
 * mt19937 seeded from `options.seed` drives every draw, so the same options give the same files.
 * The result counts the files and records written.
 */
#include "demohistory.h"

#include <QSet>

#include <QList>
#include <algorithm>
#include <random>

#include "common/atomicfile.h"
#include "common/datetime.h"
#include "common/daylogrecord.h"
#include "common/recordid.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "planning/projectlist.h"

namespace ravell {

namespace {

// `weight` is the project's share of the weighted draw below; `rate` is text, given to the project
// list unchanged.
struct DemoProject {
  const char* name;
  const char* rate;
  int weight;
  QList<const char*> tasks;
};

// Built once on first use; the names include accented, Cyrillic and Japanese text, so the text
// conversion for files is exercised.
const QList<DemoProject>& Projects() {
  static const QList<DemoProject> projects = {
      {"Website relaunch", "45.00", 5, {"Layout", "Code review", "Deployment", "Bugfix"}},
      {"Café Lumière", "60.50", 3, {"Réunion d'équipe", "Menükarte", "Présentation"}},
      {"Übersetzung", "38", 2, {"Größenänderung", "Korrekturlesen", "Планирование"}},
      {"Support & Maintenance", "52.25", 3, {"Tickets", "Backups", "デザイン確認"}},
      {"Internal", "0", 2, {"E-mail", "Planning", "Learning"}},
  };
  return projects;
}

// Saturdays and Sundays, the 5th to the 18th of August, then about one day in 40; a number is
// drawn only for days that pass the first two checks.
bool IsDayOff(const QDate& date, std::mt19937& random) {
  if (date.dayOfWeek() >= 6) return true;
  // Two weeks in summer and a few scattered days.
  if (date.month() == 8 && date.day() >= 5 && date.day() <= 18) return true;
  return random() % 40 == 0;
}

}  // namespace

DemoHistory GenerateDemoHistory(const QString& program_folder, const DemoHistoryOptions& options) {
  std::mt19937 random(options.seed);
  // Both ends are inclusive: between(0, 2) yields 0, 1 or 2.
  const auto between = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };

  ProjectList project_list;
  int total_weight = 0;
  for (const DemoProject& project : Projects()) {
    project_list.Append(QString::fromUtf8(project.name), QString::fromLatin1(project.rate));
    total_weight += project.weight;
  }
  WriteFileAtomic(program_folder + QStringLiteral("/projects.lst"), project_list.Compose());

  DemoHistory history;
  // A range going back `years` starts on the day after the same date that many years earlier.
  const QDate first_day = options.last_day.addYears(-options.years).addDays(1);
  const int per_day = std::max(1, options.records_per_day);
  for (QDate date = first_day; date <= options.last_day; date = date.addDays(1)) {
    if (!options.every_day && IsDayOff(date, random)) continue;
    // With 8 per day, a day gets 4 to 12 records; every_day always gives exactly 8.
    const int count = options.every_day ? per_day : between((per_day + 1) / 2, per_day * 3 / 2);
    // Work from a morning start, twelve hours of it at most on a busy day,
    // so that the day's records still end before midnight.
    const int average_minutes = std::clamp(12 * 60 / count, 2, 75);
    // The first record starts between 8:00:00 and 9:30:00.
    int start_seconds = between(8 * 3600, 9 * 3600 + 1800);
    QByteArray file;
    // Record ids drawn again until new to the day, as a day's ids are.
    QSet<int> ids;
    for (int i = 0; i < count; ++i) {
      // A record lasts from half to one and a half times the average, plus up to 59 extra seconds.
      const int length =
          between(average_minutes * 30, average_minutes * 90) + between(0, 59);  // seconds
      const int end_seconds = start_seconds + length;
      // A record that would reach midnight ends the day, and the rest of that day's count is
      // dropped.
      if (end_seconds >= 24 * 3600) break;
      // The weights are 5, 3, 2, 3 and 2, which total 15; a pick of 6 passes the first project (6
      // - 5 = 1), and 1 is below 3, so the second project is chosen.
      int pick = between(0, total_weight - 1);
      const DemoProject* project = &Projects().front();
      for (const DemoProject& candidate : Projects()) {
        if (pick < candidate.weight) {
          project = &candidate;
          break;
        }
        pick -= candidate.weight;
      }
      const QString project_name = QString::fromUtf8(project->name);
      const DateTime start =
          EncodeTime(start_seconds / 3600, start_seconds / 60 % 60, start_seconds % 60);
      const DateTime end = EncodeTime(end_seconds / 3600, end_seconds / 60 % 60, end_seconds % 60);
      DayLogRecord record;
      record.year = date.year();
      record.month = date.month();
      record.day = date.day();
      record.time_start = FormatTime(start).toLatin1();
      record.time_end = FormatTime(end).toLatin1();
      record.time_delta = FormatTime(end - start).toLatin1();
      record.name = ToFileText(QString::fromUtf8(
          project->tasks[between(0, static_cast<int>(project->tasks.size()) - 1)]));
      record.project = ToFileText(project_name);
      int id = between(0, 999999);
      while (ids.contains(id)) id = between(0, 999999);
      ids.insert(id);
      record.task_id = FormatTaskId(date, id).toLatin1();
      record.rate = project_list.StoredRate(project_name);
      file += ComposeDayLogRecord(record, DayLogForm::kTracker);
      ++history.records;
      // The next record starts up to five minutes after this one ends.
      start_seconds = end_seconds + between(0, 300);
    }
    WriteFileAtomic(DayLogPath(program_folder, date), file);
    ++history.files;
  }
  return history;
}

}  // namespace ravell
