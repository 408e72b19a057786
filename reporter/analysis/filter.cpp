/*
 * Turns the Data Filter panel's settings into a FilterCondition: a text that tells filters apart,
 * and a predicate that checks the Days period and the project and task names. Name checks are
 * worked out once per text-pool id, with a set lookup for ids added after that. The list functions
 * read LogRecords by record index and collect distinct projects and tasks, sorted with
 * CompareText.
 */
#include "filter.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

#include "common/datetime.h"
#include "data/logtables.h"

namespace ravell {

// Each separator found cuts off one trimmed part. Example: "a, b, " with ", " gives "a", then "b",
// and the rest is then empty, so the loop ends. "a, , b" keeps an empty middle part. An empty
// separator returns the whole text, trimmed, as one part.
QStringList SplitList(const QString& text, const QString& separator) {
  QStringList list;
  QString rest = text;
  while (!rest.isEmpty()) {
    const qsizetype at = separator.isEmpty() ? -1 : rest.indexOf(separator);
    if (at < 0) {
      list << rest.trimmed();
      break;
    }
    list << rest.left(at).trimmed();
    rest = rest.mid(at + separator.size());
  }
  return list;
}

QString JoinPicked(const QStringList& names) { return names.join(QStringLiteral(", ")); }

namespace {

// Inner single quotes are doubled: O'Neil becomes 'O''Neil'.
QString Quoted(const QString& name) {
  QString quoted = name;
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

// The first part opens with " (" and later parts with " AND (". Example: field "Project" with
// names [A, B] adds " (Project= 'A' OR Project= 'B') ".
void AddNamesPart(QString& text, const char* field, const QStringList& names) {
  text += text.isEmpty() ? QStringLiteral(" (") : QStringLiteral(" AND (");
  for (qsizetype i = 0; i < names.size(); ++i) {
    text += QLatin1String(field) + QStringLiteral("= ") + Quoted(names[i]);
    text += i + 1 < names.size() ? QStringLiteral(" OR ") : QStringLiteral(") ");
  }
}

// Which ids of a text column hold one of the names; ids added later are
// looked up by text.
class NameMatch {
 public:
  // One entry per pool id, true when that text is among the names. It is a char vector, so each
  // entry is a plain byte.
  NameMatch(const RecordTable& table, int field, const QStringList& names)
      : field_(field), names_(names.begin(), names.end()) {
    const TextPool& pool = table.Pool(field);
    match_.resize(static_cast<size_t>(pool.size()));
    for (int id = 0; id < pool.size(); ++id)
      match_[static_cast<size_t>(id)] = names_.contains(pool.Text(id));
  }
  // A null value never matches. Ids within the table built here are a lookup; newer ids compare
  // the record's text against the set.
  bool operator()(const RecordTable& table, int record) const {
    if (table.IsNull(record, field_)) return false;
    const int id = table.TextId(record, field_);
    if (id < static_cast<int>(match_.size())) return match_[static_cast<size_t>(id)] != 0;
    return names_.contains(table.Text(record, field_));
  }

 private:
  int field_;
  QSet<QString> names_;
  std::vector<char> match_;
};

}  // namespace

FilterCondition BuildCondition(const FilterSettings& settings, const QStringList& projects,
                               const QStringList& tasks, const RecordTable& log_records) {
  FilterCondition condition;
  // These stay 0 without a period; the predicate reads them only when the period is on.
  qint64 first_day = 0, last_day = 0;
  if (settings.period) {
    first_day = static_cast<qint64>(EncodeDate(settings.from));
    last_day = static_cast<qint64>(EncodeDate(settings.to));
    condition.text = QStringLiteral(" Days >= %1 AND Days <= %2").arg(first_day).arg(last_day);
  }
  if (settings.projects) AddNamesPart(condition.text, "Project", projects);
  if (settings.tasks) AddNamesPart(condition.text, "Name", tasks);
  // With no part switched on, the predicate stays empty and every record passes.
  if (condition.text.isEmpty()) return condition;

  // The lambda below is copied by value; shared_ptr lets every copy use the same match tables.
  std::shared_ptr<NameMatch> project_match, task_match;
  if (settings.projects)
    project_match = std::make_shared<NameMatch>(log_records, log_field::kProject, projects);
  if (settings.tasks)
    task_match = std::make_shared<NameMatch>(log_records, log_field::kName, tasks);
  const bool period = settings.period;
  // Checks run as period, then project, then task; the first that fails rejects the record.
  condition.predicate = [=](const RecordTable& table, int record) {
    if (period) {
      // A record with no Days value fails any period filter.
      if (table.IsNull(record, log_field::kDays)) return false;
      const qint64 days = table.Int(record, log_field::kDays);
      if (days < first_day || days > last_day) return false;
    }
    if (project_match && !(*project_match)(table, record)) return false;
    if (task_match && !(*task_match)(table, record)) return false;
    return true;
  };
  return condition;
}

namespace {

// A record's text; a missing value reads as an empty text.
QString TextOf(const RecordTable& table, int record, int field) {
  return table.IsNull(record, field) ? QString() : table.Text(record, field);
}

// Sorted as the key orders sort texts.
QStringList Sorted(const QSet<QString>& texts) {
  QStringList list(texts.begin(), texts.end());
  std::sort(list.begin(), list.end(),
            [](const QString& a, const QString& b) { return CompareText(a, b) < 0; });
  return list;
}

// The tasks of every project. Read record by record, not through the
// table's view: the log grid may be showing it.
QHash<QString, QSet<QString>> TasksByProject(const RecordTable& log_records) {
  QHash<QString, QSet<QString>> tasks;
  for (int record = 0; record < log_records.record_count(); ++record) {
    tasks[TextOf(log_records, record, log_field::kProject)].insert(
        TextOf(log_records, record, log_field::kName));
  }
  return tasks;
}

}  // namespace

// A null project and an empty project text fall together into one "" entry.
void FillProjects(const RecordTable& log_records, QStringList& list) {
  QSet<QString> projects;
  for (int record = 0; record < log_records.record_count(); ++record) {
    projects.insert(TextOf(log_records, record, log_field::kProject));
  }
  list = Sorted(projects);
}

// An empty list uses every project key, sorted, so a task under two projects is listed twice. A
// given list is walked in its own order, and a project with no records adds nothing.
void FillTasks(const RecordTable& log_records, QStringList& list, const QStringList& projects) {
  const QHash<QString, QSet<QString>> tasks = TasksByProject(log_records);
  list.clear();
  const QStringList all =
      projects.isEmpty() ? Sorted(QSet<QString>(tasks.keyBegin(), tasks.keyEnd())) : projects;
  for (const QString& project : all) list << Sorted(tasks.value(project));
}

void FillTasksOne(const RecordTable& log_records, QStringList& list, const QString& project) {
  FillTasks(log_records, list, QStringList{project});
}

}  // namespace ravell
