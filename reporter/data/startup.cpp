#include "startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>

#include "common/atomicfile.h"
#include "common/error.h"
#include "consolidateload.h"
#include "consolidation.h"
#include "startsnapshot.h"

namespace ravell {

ReporterStartup::ReporterStartup(QString program_folder, ReporterTables& tables,
                                 MessageBoxes& messages, StartupProgress* progress)
    : program_folder_(std::move(program_folder)),
      tables_(tables),
      messages_(&messages),
      progress_(progress) {}

ReporterStartup::~ReporterStartup() {
  if (early_thread_.joinable()) early_thread_.join();
}

namespace {

// Messages of a listing made away from the window: only whether there were any.
class HeldMessages : public MessageBoxes {
 public:
  MsgResult Show(const QString&, const QString&, MsgIcon, MsgButtons) override {
    said = true;
    return MsgResult::kOk;
  }
  bool said = false;
};

}  // namespace

void ReporterStartup::StartEarly() {
  if (early_thread_.joinable() || !use_snapshot_) return;
  tables_.log_records.Clear();
  early_thread_ = std::thread([this] {
    Early early;
    try {
      HeldMessages held;
      early.listing = List(held);
      early.quiet = !held.said;
      early.warm =
          early.quiet && early.listing.count > 0 && ReadSnapshot(early.listing, &early.snapshot);
    } catch (...) {
      // Run lists and consolidates again, where a failure can be said.
      early = Early();
      early.quiet = false;
      tables_.log_records.Clear();
    }
    early_ = std::move(early);
  });
}

DayLogListing ReporterStartup::List(MessageBoxes& messages) {
  if (temporaries_before_.isValid()) {
    RemoveStaleTemporaries(program_folder_ + QStringLiteral("/Log"),
                           QRegularExpression(QStringLiteral("\\d+_\\d+_\\d+\\.tl")),
                           temporaries_before_, true);
    temporaries_before_ = QDateTime();
  }
  return ListDayLogs(program_folder_, messages);
}

bool ReporterStartup::EarlyWarm() {
  if (early_thread_.joinable()) early_thread_.join();
  return early_ && early_->warm;
}

bool ReporterStartup::Run() {
  if (early_thread_.joinable()) early_thread_.join();
  std::optional<Early> early = std::move(early_);
  early_.reset();
  result_ = StartupResult();
  deferred_.reset();
  if (!early || !early->warm) tables_.log_records.Clear();
  tables_.sources.Clear();
  tables_.day_files.Clear();
  tables_.day_files.SetLoadDay(clock_->TodayDate());
  if (progress_) progress_->SetStep(QString::fromLatin1(kConsolidatingStep));
  // A listing that had something to say is made again here, where it can be said.
  const DayLogListing listing =
      early && early->quiet ? std::move(early->listing) : List(*messages_);
  if (listing.count == 0) {
    ShowNoLogFiles(*messages_, progress_);
    return false;
  }
  StartSnapshot snapshot;
  // When the files are read: the real time, whatever clock the reporter is given.
  const qint64 read_ns = QDateTime::currentMSecsSinceEpoch() * 1000000;
  // StartEarly tried the snapshot already whenever its listing was quiet.
  const bool warm = early ? early->warm : ReadSnapshot(listing, &snapshot);
  if (early && early->warm) snapshot = std::move(early->snapshot);
  if (warm) {
    if (progress_) progress_->SetStep(QString::fromLatin1(kTranslatingStep));
    ProgressMeter(progress_, 2 * snapshot.lines).Finish();
  }
  result_.warm = warm;
  if (!warm) {
    Consolidation consolidation;
    if (plain_load_) {
      consolidation = ConsolidateListed(program_folder_, listing, *messages_, progress_);
      if (progress_) progress_->SetStep(QString::fromLatin1(kTranslatingStep));
      // Two text elements (task and project) per record.
      ProgressMeter meter(progress_, 2 * consolidation.lines);
      std::vector<qsizetype> starts;
      starts.reserve(static_cast<size_t>(consolidation.sources.size()));
      for (const ConsolidatedFile& file : consolidation.sources) starts.push_back(file.begin);
      snapshot.load = LoadLogRecords(consolidation.bytes, tables_.log_records, &meter, &starts,
                                     RecordScan::kGeneral);
      consolidation.bytes = QByteArray();  // the records hold what is needed now
      meter.Finish();
    } else {
      consolidation = ConsolidateAndLoad(program_folder_, listing, *messages_, progress_,
                                         tables_.log_records, &snapshot.load, load_options_);
      // Loaded with the consolidation: the step is done.
      if (progress_) progress_->SetStep(QString::fromLatin1(kTranslatingStep));
      ProgressMeter(progress_, 2 * consolidation.lines).Finish();
    }
    snapshot.files = consolidation.files;
    snapshot.lines = consolidation.lines;
    snapshot.total = consolidation.total;
    snapshot.sources = std::move(consolidation.sources);
    // Before the snapshot, so the next start need not build them.
    tables_.log_records.BuildOrders();
    if (defer_snapshot_ && use_snapshot_) {
      // The old one no longer fits; this one is written once the window shows.
      QFile::remove(StartSnapshotPath(program_folder_));
      deferred_ = snapshot;
      deferred_complete_ = consolidation.complete;
      deferred_version_ = tables_.log_records.records_version();
      deferred_read_ns_ = read_ns;
    } else {
      KeepSnapshot(consolidation.complete, snapshot, read_ns);
    }
  }
  result_.files = snapshot.files;
  result_.lines = snapshot.lines;
  result_.load = std::move(snapshot.load);
  QStringList files;
  for (const ConsolidatedFile& file : snapshot.sources) files << file.path;
  RememberDayFiles(snapshot.sources);
  tables_.sources.Build(std::move(files), result_.load.source_of_record, tables_.log_records);
  result_.load.source_of_record = std::vector<int>();
  ComposeNotes();

  if (progress_) progress_->SetStep(QString::fromLatin1(kIndexingStep));
  tables_.log_records.BuildOrders();
  // After the progress steps, and without the progress window in front of
  // them: its work is done.
  if (progress_ && (!unreadable_text_.isEmpty() || !repeated_text_.isEmpty())) progress_->Hide();
  if (!unreadable_text_.isEmpty()) {
    messages_->Show(unreadable_text_, QString(), MsgIcon::kWarning);
  }
  if (!repeated_text_.isEmpty()) messages_->Show(repeated_text_, QString(), MsgIcon::kWarning);
  return true;
}

bool ReporterStartup::ReadSnapshot(const DayLogListing& listing, StartSnapshot* snapshot) {
  const QString path = StartSnapshotPath(program_folder_);
  if (!use_snapshot_ || !listing.complete || !QFileInfo::exists(path)) return false;
  const FileStat total = StatFile(program_folder_ + QStringLiteral("/ravtotal.xml"));
  if (!ReadStartSnapshot(path, listing, total, snapshot, tables_.log_records)) return false;
  // As the loading leaves it.
  tables_.log_records.SetOrder(QString::fromLatin1(kTasksByProject));
  tables_.log_records.First();
  return true;
}

void ReporterStartup::WriteDeferredSnapshot() {
  if (!deferred_) return;
  // Records stored or deleted since the start are not those of the files.
  if (tables_.log_records.records_version() == deferred_version_) {
    KeepSnapshot(deferred_complete_, *deferred_, deferred_read_ns_);
  }
  deferred_.reset();
}

void ReporterStartup::KeepSnapshot(bool complete, const StartSnapshot& snapshot, qint64 read_ns) {
  const QString path = StartSnapshotPath(program_folder_);
  // Only files that had settled when they were read (not when the snapshot
  // is written): one written again within the same tick of the file
  // system's clock could keep its size and times.
  const qint64 now_ns = read_ns;
  bool trusted = use_snapshot_ && complete;
  for (const ConsolidatedFile& file : snapshot.sources) {
    if (!trusted) break;
    trusted = file.steady && file.stat.mtime_ns < now_ns - kSettledNs;
  }
  try {
    if (trusted) {
      WriteStartSnapshot(path, snapshot, tables_.log_records);
    } else if (QFileInfo::exists(path)) {
      QFile::remove(path);
    }
  } catch (const Error&) {
    // Without it the next start consolidates in full.
    QFile::remove(path);
  }
}

void ReporterStartup::RememberDayFiles(QList<ConsolidatedFile>& sources) {
  const RecordTable& log = tables_.log_records;
  const std::vector<int>& source_of_record = result_.load.source_of_record;
  std::vector<int> counts(static_cast<size_t>(sources.size()));
  for (const int file : source_of_record) {
    if (file >= 0) ++counts[static_cast<size_t>(file)];
  }
  for (qsizetype file = 0; file < sources.size(); ++file) {
    sources[file].stamp.records.reserve(counts[static_cast<size_t>(file)]);
  }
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
