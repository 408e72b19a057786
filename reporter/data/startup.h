#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/clock.h"
#include "common/messages.h"
#include "consolidateload.h"
#include "consolidation.h"
#include "logtables.h"
#include "startsnapshot.h"
#include "startupprogress.h"

namespace ravell {

inline constexpr char kConsolidatingStep[] = "Consolidating days reports...";
inline constexpr char kTranslatingStep[] = "Translating XML to dataset...";
inline constexpr char kIndexingStep[] = "Creating indexes...";

struct StartupResult {
  int files = 0;  // day log files consolidated
  int lines = 0;  // records counted while copying
  LoadStats load;
  bool warm = false;  // taken from the snapshot: no day log file had changed
  // Day log files whose records and bytes were taken from the snapshot (all
  // when warm); the others were read.
  int reused = 0;
};

// The Log folder listed on a thread of its own from the program's first
// moments, before its display connection and windows exist, so that a start
// on unchanged day logs need not wait for the listing. Only the process that
// holds the folder's lock may list it.
class EarlyListing {
 public:
  explicit EarlyListing(QString program_folder);
  ~EarlyListing();
  EarlyListing(const EarlyListing&) = delete;
  EarlyListing& operator=(const EarlyListing&) = delete;
  const QString& program_folder() const { return program_folder_; }
  // Waits for the listing; nullopt when it had something to say (a folder
  // that could not be listed), which is said where it can be by listing
  // again, or when it was taken already.
  std::optional<DayLogListing> Take();

 private:
  QString program_folder_;
  std::optional<DayLogListing> listing_;
  std::thread thread_;
};

// The reporter's start-up work without windows: consolidates the day logs
// into ravtotal.xml, loads LogRecords from it and builds its key orders,
// telling the progress window each step.
class ReporterStartup {
 public:
  ReporterStartup(QString program_folder, ReporterTables& tables, MessageBoxes& messages,
                  StartupProgress* progress = nullptr);
  ~ReporterStartup();
  ReporterStartup(const ReporterStartup&) = delete;
  ReporterStartup& operator=(const ReporterStartup&) = delete;

  void SetProgress(StartupProgress* progress) { progress_ = progress; }
  void SetMessages(MessageBoxes& messages) { messages_ = &messages; }
  // Day log temporaries last written before `started` (left by a process
  // killed while it saved) are removed by the time Run returns.
  void RemoveTemporariesBefore(const QDateTime& started) { temporaries_before_ = started; }

  // Off: every start consolidates in full and keeps no snapshot.
  void SetUseSnapshot(bool on) { use_snapshot_ = on; }
  // On: the whole consolidated text is composed first and read by the
  // general reader alone, the plain way the one-pass load must match.
  void SetPlainLoad(bool on) { plain_load_ = on; }
  // How the one-pass load reads the files.
  void SetLoadOptions(const ConsolidateLoadOptions& options) { load_options_ = options; }
  // On: a cold start keeps the snapshot it would write, so that the window
  // need not wait for it, nor for ravtotal.xml put in place;
  // WriteDeferredSnapshot waits for that, tells its failure, and writes the
  // snapshot then, unless the records changed meanwhile.
  void SetDeferSnapshot(bool on) { defer_snapshot_ = on; }
  void WriteDeferredSnapshot();
  // The clock that tells which day is today while the files are read.
  void SetClock(const Clock* clock) { clock_ = clock ? clock : &system_clock_; }
  // The listing StartEarly takes instead of making its own, when it is of
  // this program folder.
  void SetEarlyListing(std::shared_ptr<EarlyListing> listing) {
    early_listing_ = std::move(listing);
  }
  // Lists the day logs and loads the snapshot when it can be trusted, or
  // else consolidates them, on a thread of its own while the windows are
  // built and the progress window waits for its first paint; Run takes
  // what it did, showing its messages then. Nothing else may touch the
  // tables until Run, but as Run's `show` may.
  void StartEarly();
  // Waits until StartEarly has compared the snapshot with the day logs; true
  // when they match, so that the records are taken from it (should it prove
  // damaged as it is read, the day logs are consolidated after all). They
  // are read once Run asks for them, or at the latest after
  // kHoldRecordsAtMost: the window is shown and painted meanwhile without
  // the reading competing for the processors.
  bool EarlyWarm();
  static constexpr std::chrono::milliseconds kHoldRecordsAtMost{300};
  // Lets the records of an unchanged folder be read before Run.
  void ReleaseRecords();
  // False when there is nothing to show (no day log file): the program ends.
  // `show`, when given, is called once with the records in and ordered:
  // with the loading thread's as soon as they are, while that thread
  // finishes the day files, the sources and the notes (it then only reads
  // the records), else before Run returns. Until Run returns, `show` may
  // copy, walk and show the records, but changes no LogRecords record, text
  // or order definition and reads neither the sources, the day files nor
  // the result.
  bool Run(const std::function<void()>& show = {});
  const StartupResult& result() const { return result_; }
  // For the status bar: how many records could not be read; empty when none.
  QString SkippedText() const;

 private:
  void ComposeNotes();
  // Day log temporaries left by a process killed while it saved, of those
  // the Log folder's listing found.
  void RemoveStaleDayLogTemporaries(const QStringList& listed);
  // The records of the Log folder's files as they were from the snapshot;
  // false when it cannot be trusted or holds none of them as they are.
  bool ReadSnapshot(const DayLogListing& listing, StartSnapshot* snapshot,
                    const std::function<void(bool unchanged)>& compared);
  // Loads the listed files' records, from the snapshot when it can be
  // trusted, and prepares the sources, stamps, notes and key orders:
  // everything but telling the user. Either thread may run it.
  // `early`: on StartEarly's thread, where an unchanged folder's records
  // wait for Run.
  void Load(const DayLogListing& listing, MessageBoxes& messages, StartupProgress* progress,
            bool early = false);

  // Consolidates the listed files into ravtotal.xml and loads them, going
  // on from the snapshot's records where it holds the first files as they
  // are, and writes the snapshot or keeps it to be written.
  void Consolidate(const DayLogListing& listing, MessageBoxes& messages, StartupProgress* progress,
                   StartSnapshot* snapshot, bool early);
  // The records are loaded and ordered: on the loading thread (`early`),
  // WaitForRecords is told.
  void RecordsIn(bool early);

  // What the loading thread says, kept for Run to show in its order.
  class HeldMessages : public MessageBoxes {
   public:
    struct Said {
      QString text, caption;
      MsgIcon icon;
      MsgButtons buttons;
    };
    MsgResult Show(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons) override;
    QList<Said> said;
  };
  // The loading thread's progress, passed on to the window by Run.
  class HandedProgress : public StartupProgress {
   public:
    void SetStep(const QString& text) override;
    void SetRange(int maximum) override;
    void SetPosition(int position) override;
    void Hide() override {}
    void PassOn(StartupProgress* to);

   private:
    struct State {
      QString step;
      int steps = 0, ranges = 0, maximum = 0, position = 0;
    };
    std::mutex mutex_;
    State now_, passed_;
  };
  // What StartEarly did: whether it loaded the records (only after a
  // listing that said nothing), holding back what the load said.
  struct Early {
    HeldMessages held;
    bool loaded = false;
  };
  // A load StartEarly began that Run never took: waited for, and its
  // failures told.
  void FinishUntakenLoad();
  // Waits for StartEarly, passing its progress on; nullopt without it.
  std::optional<Early> TakeEarly();
  // Waits, passing the progress on, until StartEarly's records and their
  // orders are in (true) or it has ended (false); false without it.
  bool WaitForRecords();
  static constexpr std::chrono::milliseconds kPassOnEvery{10};
  // Writes the snapshot of a full consolidation, or removes an old one when
  // this one cannot be trusted.
  // `read_ns`: when the files were read.
  void KeepSnapshot(bool complete, const StartSnapshot& snapshot, qint64 read_ns);
  // What each file held, and the records taken from it.
  void RememberDayFiles(QList<ConsolidatedFile>& sources);
  QString program_folder_;
  ReporterTables& tables_;
  MessageBoxes* messages_;
  StartupProgress* progress_;
  SystemClock system_clock_;
  const Clock* clock_ = &system_clock_;
  StartupResult result_;
  bool use_snapshot_ = true;
  bool plain_load_ = false;
  ConsolidateLoadOptions load_options_;
  bool defer_snapshot_ = false;
  // The snapshot waiting to be written, and the records it was taken of.
  std::optional<StartSnapshot> deferred_;
  bool deferred_complete_ = false;
  // ravtotal.xml being put in place meanwhile; its failure is told then.
  std::future<Consolidation::Written> deferred_writing_;
  quint64 deferred_version_ = 0;
  qint64 deferred_read_ns_ = 0;
  // The start-up notes shown to the user, each a few lines whatever the
  // counts: the records that could not be read and the files that hold them;
  // the records whose TaskId appears more than once. Empty when all is well.
  QString unreadable_text_;
  QString repeated_text_;
  QDateTime temporaries_before_;
  std::thread early_thread_;
  std::optional<Early> early_;
  HandedProgress handed_;
  // What the loading thread has got to, told as it happens.
  std::mutex early_mutex_;
  std::condition_variable early_changed_;
  bool early_tried_ = false;  // the snapshot was compared with the day logs
  bool early_warm_ = false;
  bool early_done_ = false;
  bool records_ready_ = false;  // the records are in and no longer change
  bool records_released_ = false;
  std::shared_ptr<EarlyListing> early_listing_;
};

// At most `shown` lines of a list, then how many more there are, so a
// message stays readable whatever the count.
QString CappedLines(const QStringList& lines, int shown = 5);

}  // namespace ravell
