#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "analysis/analysis.h"
#include "analysis/recordediting.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/logtables.h"
#include "data/startupprogress.h"
#include "report/quickreport.h"
#include "report/reportgenerator.h"

namespace ravell {

class EarlyListing;

// What the reporter needs from the outside world; tests hand in their own.
struct ReporterEnvironment {
  // Where the day logs, ravtotal.xml and report.rvr are.
  QString program_folder;
  const Clock* clock = nullptr;      // the system clock unless set
  MessageBoxes* messages = nullptr;  // must be set before any step that can fail
  // On: the Log folder is listed and an unchanged one's snapshot loaded on a
  // thread from construction on, while the windows are built.
  bool load_early = false;
  // Valid: day log temporaries left from before it, found by the Log
  // folder's listing, are removed (only the process that owns the folder may).
  QDateTime temporaries_before;
  // The Log folder's listing, begun before the windows (with load_early).
  std::shared_ptr<EarlyListing> early_listing;
};

// The reporter's state without widgets: the record tables, the analysis
// behind the filter, grouping and data tree, the report and the editing of
// past records, with the steps of start-up, Apply and Generate. The main
// window binds its controls to it.
class ReporterStartup;

class ReporterApp {
 public:
  explicit ReporterApp(ReporterEnvironment env, AnalysisView* view = nullptr);
  ~ReporterApp();

  void SetProgramFolder(const QString& folder);
  void SetMessages(MessageBoxes& messages);

  // Record editing goes through the dialog the window supplies.
  RecordEditing& BindRecordDialog(RecordDialog& dialog);

  // Waits for what load_early started; true when the records were taken
  // from the snapshot.
  bool LoadedFromSnapshot();
  // Lets what load_early started read the records it holds back for the
  // window's first paint (LoadLogs does too).
  void LetRecordsLoad();
  // Start-up, first part: consolidates the day logs and loads them. False
  // when there is nothing to show and the program ends. `show` binds the
  // views to the records, once they are in (with load_early, while the
  // load finishes what the views do not use).
  bool LoadLogs(StartupProgress* progress, const std::function<void()>& show = {});
  // Once the main window shows: what start-up left to do without keeping
  // the user waiting (the snapshot for the next start).
  void FinishStartup();
  // Start-up, once the views are bound: the day view shows today.
  QDate ShowToday();
  // For the status bar after start-up: records that could not be read.
  const QString& skipped_text() const { return skipped_text_; }

  // Apply; the initial one at start-up forces the copy and the key.
  bool Apply(const FilterSettings& filter, bool initial = false);

  // Generate: applies the settings, lays the report out over the selected
  // node and hands it to the preview. A failure is shown, not thrown.
  void GenerateReport(const ReportGenerator::ApplySettings& apply,
                      const ReportGenerator::ShowPreview& preview);

  ReporterTables& tables() { return tables_; }
  ReporterAnalysis& analysis() { return analysis_; }
  QuickReport& report() { return report_; }
  RecordEditing* editing() { return editing_.get(); }
  const Clock& clock() const { return *env_.clock; }
  MessageBoxes& messages() { return *env_.messages; }
  const QString& program_folder() const { return env_.program_folder; }
  // The report layout file.
  QString ReportLayoutPath() const;

 private:
  ReporterStartup& Startup();

  SystemClock system_clock_;
  ReporterEnvironment env_;
  // Declared before what refers to them, so they are destroyed after it.
  ReporterTables tables_;
  ReporterAnalysis analysis_;
  QuickReport report_;
  std::unique_ptr<RecordEditing> editing_;
  std::unique_ptr<ReporterStartup> startup_;
  QString skipped_text_;
};

}  // namespace ravell
