#include "startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <thread>
#include <utility>

#include "common/atomicfile.h"
#include "common/error.h"
#include "consolidateload.h"
#include "consolidation.h"
#include "startsnapshot.h"

namespace ravell {

namespace {

// Nothing is said from a listing made before there is anything to say it
// with: its `complete` tells whether there was something.
class UnsaidMessages : public MessageBoxes {
 public:
  MsgResult Show(const QString&, const QString&, MsgIcon, MsgButtons) override {
    return MsgResult::kOk;
  }
};

}  // namespace

EarlyListing::EarlyListing(QString program_folder)
    : program_folder_(std::move(program_folder)), thread_([this] {
        try {
          UnsaidMessages unsaid;
          DayLogListing listing = ListDayLogs(program_folder_, unsaid);
          if (listing.complete) listing_ = std::move(listing);
        } catch (...) {
          // Listed again where a failure can be said.
        }
      }) {}

EarlyListing::~EarlyListing() {
  if (thread_.joinable()) thread_.join();
}

std::optional<DayLogListing> EarlyListing::Take() {
  if (thread_.joinable()) thread_.join();
  return std::exchange(listing_, std::nullopt);
}

ReporterStartup::ReporterStartup(QString program_folder, ReporterTables& tables,
                                 MessageBoxes& messages, StartupProgress* progress)
    : program_folder_(std::move(program_folder)),
      tables_(tables),
      messages_(&messages),
      progress_(progress) {}

ReporterStartup::~ReporterStartup() {
  FinishUntakenLoad();
  // Ended before WriteDeferredSnapshot: a failure to put ravtotal.xml in
  // place is still told.
  if (deferred_writing_.valid()) {
    try {
      Consolidation written;
      written.writing = std::move(deferred_writing_);
      FinishConsolidationWrite(written, *messages_);
    } catch (...) {
      // Nothing more can be done while ending.
    }
  }
}

void ReporterStartup::FinishUntakenLoad() {
  if (!early_thread_.joinable()) return;
  ReleaseRecords();
  early_thread_.join();
  // Its failures are told, though nothing else of it is shown now.
  if (early_) {
    for (const HeldMessages::Said& said : early_->held.said) {
      if (said.icon == MsgIcon::kError)
        messages_->Show(said.text, said.caption, said.icon, said.buttons);
    }
  }
  early_.reset();
}

void ReporterStartup::ReleaseRecords() {
  {
    const std::lock_guard<std::mutex> lock(early_mutex_);
    records_released_ = true;
  }
  early_changed_.notify_all();
}

MsgResult ReporterStartup::HeldMessages::Show(const QString& text, const QString& caption,
                                              MsgIcon icon, MsgButtons buttons) {
  said.append({text, caption, icon, buttons});
  return MsgResult::kOk;
}

void ReporterStartup::HandedProgress::SetStep(const QString& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  now_.step = text;
  ++now_.steps;
}

void ReporterStartup::HandedProgress::SetRange(int maximum) {
  const std::lock_guard<std::mutex> lock(mutex_);
  now_.maximum = maximum;
  now_.position = 0;
  ++now_.ranges;
}

void ReporterStartup::HandedProgress::SetPosition(int position) {
  const std::lock_guard<std::mutex> lock(mutex_);
  now_.position = position;
}

void ReporterStartup::HandedProgress::PassOn(StartupProgress* to) {
  State now;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    now = now_;
  }
  if (!to) return;
  if (now.steps != passed_.steps) to->SetStep(now.step);
  if (now.ranges != passed_.ranges) to->SetRange(now.maximum);
  if (now.position != passed_.position) to->SetPosition(now.position);
  passed_ = now;
}

void ReporterStartup::StartEarly() {
  if (early_thread_.joinable() || !use_snapshot_) return;
  early_tried_ = false;
  early_warm_ = false;
  early_done_ = false;
  records_ready_ = false;
  records_released_ = false;
  std::shared_ptr<EarlyListing> listed = std::exchange(early_listing_, nullptr);
  if (listed && listed->program_folder() != program_folder_) listed.reset();
  early_thread_ = std::thread([this, listed = std::move(listed)] {
    Early early;
    std::optional<QStringList> temporaries;
    try {
      std::optional<DayLogListing> taken;
      if (listed) taken = listed->Take();
      const DayLogListing listing =
          taken ? std::move(*taken) : ListDayLogs(program_folder_, early.held);
      temporaries = listing.temporaries;
      // A listing that had something to say (not complete) is made again
      // by Run, where it is said as it happens.
      if (listing.complete && listing.count > 0) {
        // What the consolidation says waits for Run, in its order.
        Load(listing, early.held, &handed_, true);
        early.loaded = true;
      }
    } catch (...) {
      // Run lists and consolidates again, where a failure can be said.
      early = Early();
    }
    try {
      if (temporaries) RemoveStaleDayLogTemporaries(*temporaries);
    } catch (...) {
      // Left for the next start.
    }
    const std::lock_guard<std::mutex> lock(early_mutex_);
    early_ = std::move(early);
    early_tried_ = true;
    early_done_ = true;
    early_changed_.notify_all();
  });
}

void ReporterStartup::RemoveStaleDayLogTemporaries(const QStringList& listed) {
  if (!temporaries_before_.isValid()) return;
  // They never match "*.tl": no listing takes them, so they need not hold
  // the records back.
  ravell::RemoveStaleTemporaries(listed, QRegularExpression(QStringLiteral("\\d+_\\d+_\\d+\\.tl")),
                                 temporaries_before_);
  temporaries_before_ = QDateTime();
}

bool ReporterStartup::EarlyWarm() {
  if (!early_thread_.joinable()) return false;
  // Only the comparison of the snapshot with the day logs is waited for:
  // the window may show while its records are read, and a consolidation
  // goes on behind the progress window.
  std::unique_lock<std::mutex> lock(early_mutex_);
  early_changed_.wait(lock, [this] { return early_tried_; });
  return early_warm_;
}

std::optional<ReporterStartup::Early> ReporterStartup::TakeEarly() {
  if (!early_thread_.joinable()) return std::exchange(early_, std::nullopt);
  ReleaseRecords();
  for (;;) {
    handed_.PassOn(progress_);
    std::unique_lock<std::mutex> lock(early_mutex_);
    if (early_changed_.wait_for(lock, kPassOnEvery, [this] { return early_done_; })) break;
  }
  early_thread_.join();
  handed_.PassOn(progress_);
  return std::exchange(early_, std::nullopt);
}

bool ReporterStartup::WaitForRecords() {
  if (!early_thread_.joinable()) return false;
  ReleaseRecords();
  for (;;) {
    handed_.PassOn(progress_);
    std::unique_lock<std::mutex> lock(early_mutex_);
    if (early_changed_.wait_for(lock, kPassOnEvery,
                                [this] { return records_ready_ || early_done_; })) {
      return records_ready_;
    }
  }
}

bool ReporterStartup::Run(const std::function<void()>& show) {
  if (progress_) progress_->SetStep(QString::fromLatin1(kConsolidatingStep));
  // Shown while the loading thread finishes what the window does not use.
  const bool shown_early = show && WaitForRecords();
  if (shown_early) show();
  const std::optional<Early> early = TakeEarly();
  if (early && early->loaded) {
    // The load's messages in the order they came, now that they can be shown.
    for (const HeldMessages::Said& said : early->held.said) {
      messages_->Show(said.text, said.caption, said.icon, said.buttons);
    }
  } else {
    const DayLogListing listing = ListDayLogs(program_folder_, *messages_);
    RemoveStaleDayLogTemporaries(listing.temporaries);
    if (listing.count == 0) {
      result_ = StartupResult();
      tables_.log_records.Clear();
      tables_.sources.Clear();
      tables_.day_files.Clear();
      ShowNoLogFiles(*messages_, progress_);
      return false;
    }
    Load(listing, *messages_, progress_);
  }
  if (progress_) progress_->SetStep(QString::fromLatin1(kIndexingStep));
  tables_.log_records.BuildOrders();
  // After the progress steps, and without the progress window in front of
  // them: its work is done.
  if (progress_ && (!unreadable_text_.isEmpty() || !repeated_text_.isEmpty())) progress_->Hide();
  if (!unreadable_text_.isEmpty()) {
    messages_->Show(unreadable_text_, QString(), MsgIcon::kWarning);
  }
  if (!repeated_text_.isEmpty()) messages_->Show(repeated_text_, QString(), MsgIcon::kWarning);
  // Loaded here after all (the loading thread failed after it told): the
  // window takes these records instead.
  if (show && !(shown_early && early && early->loaded)) show();
  return true;
}

void ReporterStartup::Load(const DayLogListing& listing, MessageBoxes& messages,
                           StartupProgress* progress, bool early) {
  result_ = StartupResult();
  tables_.log_records.Clear();
  tables_.sources.Clear();
  tables_.day_files.Clear();
  tables_.day_files.SetLoadDay(clock_->TodayDate());
  StartSnapshot snapshot;
  const auto tell = [this](bool warm) {
    const std::lock_guard<std::mutex> lock(early_mutex_);
    if (early_tried_) return;
    early_warm_ = warm;
    early_tried_ = true;
    early_changed_.notify_all();
  };
  const bool usable = ReadSnapshot(listing, &snapshot, [&](bool unchanged) {
    tell(unchanged);
    if (!unchanged || !early) return;
    std::unique_lock<std::mutex> lock(early_mutex_);
    early_changed_.wait_for(lock, kHoldRecordsAtMost, [this] { return records_released_; });
  });
  if (!usable) snapshot.reusable = 0;  // a snapshot refused vouches for nothing
  const bool warm = usable && snapshot.unchanged;
  tell(warm);
  if (warm) {
    deferred_.reset();
    if (progress) progress->SetStep(QString::fromLatin1(kTranslatingStep));
    ProgressMeter(progress, 2 * snapshot.lines).Finish();
  } else {
    Consolidate(listing, messages, progress, &snapshot, early);
  }
  if (warm) RecordsIn(early);
  result_.warm = warm;
  result_.reused = snapshot.reusable;
  result_.files = snapshot.files;
  result_.lines = snapshot.lines;
  result_.load = std::move(snapshot.load);
  QStringList files;
  for (const ConsolidatedFile& file : snapshot.sources) files << file.path;
  RememberDayFiles(snapshot.sources);
  tables_.sources.Build(std::move(files), result_.load.source_of_record, tables_.log_records);
  result_.load.source_of_record = std::vector<int>();
  ComposeNotes();
}

void ReporterStartup::RecordsIn(bool early) {
  // Before the window may take the records: from then on they are only read.
  tables_.log_records.BuildOrders();
  if (!early) return;
  const std::lock_guard<std::mutex> lock(early_mutex_);
  records_ready_ = true;
  early_changed_.notify_all();
}

void ReporterStartup::Consolidate(const DayLogListing& listing, MessageBoxes& messages,
                                  StartupProgress* progress, StartSnapshot* snapshot, bool early) {
  deferred_.reset();
  // When the files are read: the real time, whatever clock the reporter is given.
  const qint64 read_ns = QDateTime::currentMSecsSinceEpoch() * 1000000;
  Consolidation consolidation;
  std::optional<Consolidation> continued;
  if (!plain_load_ && snapshot->reusable > 0) {
    ConsolidateLoadOptions options = load_options_;
    options.write_behind = true;
    LoadStats load;
    continued = ContinueConsolidation(program_folder_, listing, *snapshot, tables_.log_records,
                                      &load, options);
    if (continued) snapshot->load = std::move(load);
  }
  if (!continued) snapshot->reusable = 0;
  if (continued) {
    consolidation = std::move(*continued);
    if (progress) progress->SetStep(QString::fromLatin1(kTranslatingStep));
    ProgressMeter(progress, 2 * consolidation.lines).Finish();
  } else if (plain_load_) {
    consolidation = ConsolidateListed(program_folder_, listing, messages, progress);
    if (progress) progress->SetStep(QString::fromLatin1(kTranslatingStep));
    // Two text elements (task and project) per record.
    ProgressMeter meter(progress, 2 * consolidation.lines);
    std::vector<qsizetype> starts;
    starts.reserve(static_cast<size_t>(consolidation.sources.size()));
    for (const ConsolidatedFile& file : consolidation.sources) starts.push_back(file.begin);
    snapshot->load = LoadLogRecords(consolidation.bytes, tables_.log_records, &meter, &starts,
                                    RecordScan::kGeneral);
    consolidation.bytes = QByteArray();  // the records hold what is needed now
    meter.Finish();
  } else {
    ConsolidateLoadOptions options = load_options_;
    options.write_behind = true;
    consolidation = ConsolidateAndLoad(program_folder_, listing, messages, progress,
                                       tables_.log_records, &snapshot->load, options);
    // Loaded with the consolidation: the step is done.
    if (progress) progress->SetStep(QString::fromLatin1(kTranslatingStep));
    ProgressMeter(progress, 2 * consolidation.lines).Finish();
  }
  // Before the snapshot, so the next start need not build them; meanwhile
  // ravtotal.xml is put in place.
  RecordsIn(early);
  const bool defer = defer_snapshot_ && use_snapshot_;
  // A write still going on may end after the window shows (the records do
  // not need it); one that could not begin is told now, in its place.
  if (!defer || !consolidation.writing.valid() ||
      consolidation.writing.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
    FinishConsolidationWrite(consolidation, messages);
  }
  snapshot->files = consolidation.files;
  snapshot->lines = consolidation.lines;
  snapshot->total = consolidation.total;
  snapshot->sources = std::move(consolidation.sources);
  if (defer) {
    // The old one no longer fits; this one is written once the window shows.
    QFile::remove(StartSnapshotPath(program_folder_));
    deferred_ = *snapshot;
    deferred_complete_ = consolidation.complete;
    // An earlier load's write, superseded by this one's: only waited for.
    if (deferred_writing_.valid()) deferred_writing_.wait();
    deferred_writing_ = std::move(consolidation.writing);
    deferred_version_ = tables_.log_records.records_version();
    deferred_read_ns_ = read_ns;
  } else {
    KeepSnapshot(consolidation.complete, *snapshot, read_ns);
  }
}

bool ReporterStartup::ReadSnapshot(const DayLogListing& listing, StartSnapshot* snapshot,
                                   const std::function<void(bool)>& compared) {
  const QString path = StartSnapshotPath(program_folder_);
  // A missing snapshot fails its opening as cheaply as a look would.
  if (!use_snapshot_ || !listing.complete) return false;
  const FileStat total = StatFile(program_folder_ + QStringLiteral("/ravtotal.xml"));
  if (!ReadStartSnapshot(path, listing, total, snapshot, tables_.log_records, compared, true)) {
    return false;
  }
  // As the loading leaves it.
  tables_.log_records.SetOrder(QString::fromLatin1(kTasksByProject));
  tables_.log_records.First();
  return true;
}

void ReporterStartup::WriteDeferredSnapshot() {
  // Ended before Run took the load (the window closed meanwhile): it is
  // finished first, and only then is its snapshot looked at.
  FinishUntakenLoad();
  if (!deferred_) return;
  if (deferred_writing_.valid()) {
    Consolidation written;
    written.complete = deferred_complete_;
    written.writing = std::move(deferred_writing_);
    FinishConsolidationWrite(written, *messages_);
    deferred_complete_ = written.complete;
    deferred_->total = written.total;
  }
  // Records stored or deleted since the start are not those of the files.
  if (tables_.log_records.records_version() == deferred_version_) {
    KeepSnapshot(deferred_complete_, *deferred_, deferred_read_ns_);
  }
  deferred_.reset();
}

void ReporterStartup::KeepSnapshot(bool complete, const StartSnapshot& snapshot, qint64 read_ns) {
  const QString path = StartSnapshotPath(program_folder_);
  // Files it cannot vouch for (today's, just saved) are read again next
  // time; kept at all only while it vouches for the first.
  const bool trusted = use_snapshot_ && complete && !snapshot.sources.isEmpty() &&
                       Vouches(snapshot.sources[0], read_ns);
  try {
    if (trusted) {
      WriteStartSnapshot(path, snapshot, tables_.log_records, read_ns);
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
