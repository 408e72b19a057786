/*
 * Holds the reporter's tables, analysis and report, and creates its start-up and record-editing
 * helpers when first needed. The start-up helper is built lazily by Startup(), shared by
 * LoadedFromSnapshot and LoadLogs, and dropped by FinishStartup after it writes the deferred
 * snapshot. The folder and message setters also pass their values on to whichever helpers already
 * exist.
 */
#include "reporterapp.h"

#include <utility>

#include "common/error.h"
#include "data/startup.h"

namespace ravell {

ReporterApp::ReporterApp(ReporterEnvironment env, AnalysisView* view)
    : env_(std::move(env)), analysis_(tables_, view) {
  if (!env_.clock) env_.clock = &system_clock_;
  if (env_.load_early && env_.messages) Startup().StartEarly();
}

ReporterApp::~ReporterApp() = default;

void ReporterApp::SetProgramFolder(const QString& folder) {
  env_.program_folder = folder;
  if (editing_) editing_->SetProgramFolder(folder);
}

void ReporterApp::SetMessages(MessageBoxes& messages) {
  env_.messages = &messages;
  if (editing_) editing_->SetMessages(messages);
  if (startup_) startup_->SetMessages(messages);
}

RecordEditing& ReporterApp::BindRecordDialog(RecordDialog& dialog) {
  editing_ =
      std::make_unique<RecordEditing>(tables_, analysis_, dialog, messages(), env_.program_folder);
  editing_->SetClock(env_.clock);
  return *editing_;
}

ReporterStartup& ReporterApp::Startup() {
  if (!startup_) {
    startup_ = std::make_unique<ReporterStartup>(env_.program_folder, tables_, messages());
    startup_->SetClock(env_.clock);
    // The exchange empties env_.early_listing, so a ReporterStartup built again after
    // FinishStartup gets no listing.
    startup_->SetEarlyListing(std::exchange(env_.early_listing, nullptr));
    // The snapshot is written only when FinishStartup calls WriteDeferredSnapshot.
    startup_->SetDeferSnapshot(true);
    startup_->RemoveTemporariesBefore(env_.temporaries_before);
  }
  return *startup_;
}

bool ReporterApp::LoadedFromSnapshot() { return Startup().EarlyWarm(); }

void ReporterApp::LetRecordsLoad() {
  // Does nothing before Startup() has run; it never creates the helper itself.
  if (startup_) startup_->ReleaseRecords();
}

bool ReporterApp::LoadLogs(StartupProgress* progress, const std::function<void()>& show) {
  Startup().SetProgress(progress);
  // startup_ is non-null here, because Startup() on the line above created it.
  if (!startup_->Run(show)) return false;
  skipped_text_ = startup_->SkippedText();
  return true;
}

void ReporterApp::FinishStartup() {
  if (startup_) startup_->WriteDeferredSnapshot();
  startup_.reset();
}

QDate ReporterApp::ShowToday() {
  const QDate today = clock().TodayDate();
  analysis_.SetDayView(today);
  return today;
}

bool ReporterApp::Apply(const FilterSettings& filter, bool initial) {
  return analysis_.StartQueryButtonClick(filter, initial);
}

void ReporterApp::GenerateReport(const ReportGenerator::ApplySettings& apply,
                                 const ReportGenerator::ShowPreview& preview) {
  try {
    ReportGenerator generator(report_, analysis_, clock());
    generator.GenerateReportClick(apply, preview);
  } catch (const Error& error) {
    // Only Error is caught; any other exception still propagates. messages() dereferences
    // env_.messages, so it must be set.
    messages().Show(error.message(), QString(), MsgIcon::kError);
  }
}

QString ReporterApp::ReportLayoutPath() const {
  return env_.program_folder + QStringLiteral("/report.rvr");
}

}  // namespace ravell
