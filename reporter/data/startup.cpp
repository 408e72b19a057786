#include "startup.h"

#include <QDir>
#include <map>

#include "consolidation.h"

namespace ravell {

ReporterStartup::ReporterStartup(QString program_folder, ReporterTables& tables,
                                 MessageBoxes& messages, StartupProgress* progress)
    : program_folder_(std::move(program_folder)),
      tables_(tables),
      messages_(messages),
      progress_(progress) {}

bool ReporterStartup::Run() {
  result_ = StartupResult();
  tables_.log_records.Clear();
  tables_.sources.Clear();
  tables_.day_files.Clear();
  tables_.day_files.SetLoadDay(clock_->TodayDate());
  if (progress_) progress_->SetStep(QString::fromLatin1(kConsolidatingStep));
  Consolidation consolidation = ConsolidateDayLogs(program_folder_, messages_, progress_);
  if (consolidation.files == 0) return false;
  result_.files = consolidation.files;
  result_.lines = consolidation.lines;

  if (progress_) progress_->SetStep(QString::fromLatin1(kTranslatingStep));
  // Two text elements (task and project) per record.
  ProgressMeter meter(progress_, 2 * consolidation.lines);
  std::vector<qsizetype> starts;
  QStringList files;
  starts.reserve(static_cast<size_t>(consolidation.sources.size()));
  for (const ConsolidatedFile& file : consolidation.sources) {
    starts.push_back(file.begin);
    files << file.path;
  }
  result_.load = LoadLogRecords(consolidation.bytes, tables_.log_records, &meter, &starts);
  consolidation.bytes = QByteArray();  // the records hold what is needed now
  meter.Finish();
  RememberDayFiles(consolidation.sources);
  tables_.sources.Build(std::move(files), result_.load.source_of_record, tables_.log_records);
  result_.load.source_of_record = std::vector<int>();
  ComposeNotes();

  if (progress_) progress_->SetStep(QString::fromLatin1(kIndexingStep));
  tables_.log_records.BuildOrders();
  // After the progress steps, and without the progress window in front of
  // them: its work is done.
  if (progress_ && (!unreadable_text_.isEmpty() || !repeated_text_.isEmpty())) progress_->Hide();
  if (!unreadable_text_.isEmpty()) {
    messages_.Show(unreadable_text_, QString(), MsgIcon::kWarning);
  }
  if (!repeated_text_.isEmpty()) messages_.Show(repeated_text_, QString(), MsgIcon::kWarning);
  return true;
}

void ReporterStartup::RememberDayFiles(QList<ConsolidatedFile>& sources) {
  const RecordTable& log = tables_.log_records;
  const std::vector<int>& source_of_record = result_.load.source_of_record;
  for (int record = 0; record < static_cast<int>(source_of_record.size()); ++record) {
    const int file = source_of_record[static_cast<size_t>(record)];
    if (file < 0) continue;
    sources[file].stamp.records.append(
        {log.IsNull(record, log_field::kTaskId) ? QString() : log.Text(record, log_field::kTaskId),
         QDate::fromJulianDay(log.Int(record, log_field::kRecordDate))});
  }
  for (ConsolidatedFile& file : sources) {
    tables_.day_files.Remember(file.path, std::move(file.stamp));
  }
}

QString CappedLines(const QStringList& lines, int shown) {
  QStringList kept = lines.mid(0, shown);
  const qsizetype more = lines.size() - kept.size();
  if (more > 0) {
    kept << (more == 1 ? QStringLiteral("and 1 more file")
                       : QStringLiteral("and %1 more files").arg(more));
  }
  return kept.join(u'\n');
}

void ReporterStartup::ComposeNotes() {
  unreadable_text_.clear();
  repeated_text_.clear();
  const QDir folder(program_folder_);
  const QStringList& files = tables_.sources.files();
  const auto name = [&](int file) { return folder.relativeFilePath(files.value(file)); };
  const auto records = [](int count) {
    return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
  };

  const LoadStats& load = result_.load;
  if (load.skipped > 0) {
    QStringList lines;
    for (size_t file = 0; file < load.skipped_in_source.size(); ++file) {
      const int count = load.skipped_in_source[file];
      if (count > 0)
        lines << QStringLiteral("%1: %2").arg(name(static_cast<int>(file)), records(count));
    }
    unreadable_text_ = QStringLiteral(
                           "%1 could not be read and %2 left out. They stay as they are in their "
                           "files:\n")
                           .arg(records(load.skipped),
                                load.skipped == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
                       CappedLines(lines);
  }

  const QList<RecordSources::Repeat>& repeats = tables_.sources.repeats();
  if (!repeats.isEmpty()) {
    int total = 0;
    QStringList lines;
    for (const RecordSources::Repeat& repeat : repeats) {
      total += repeat.count;
      lines << (repeat.file == repeat.first_file
                    ? QStringLiteral("%1: %2 twice").arg(name(repeat.file), records(repeat.count))
                    : QStringLiteral("%1: %2 also in %3")
                          .arg(name(repeat.file), records(repeat.count), name(repeat.first_file)));
    }
    repeated_text_ = QStringLiteral(
                         "%1 of the log %2 an earlier one's TaskId; every copy is shown and "
                         "counted:\n")
                         .arg(records(total),
                              total == 1 ? QStringLiteral("repeats") : QStringLiteral("repeat")) +
                     CappedLines(lines);
  }
}

QString ReporterStartup::SkippedText() const {
  const int skipped = result_.load.skipped;
  if (skipped == 0) return QString();
  return skipped == 1 ? QStringLiteral("1 unreadable record skipped")
                      : QStringLiteral("%1 unreadable records skipped").arg(skipped);
}

}  // namespace ravell
