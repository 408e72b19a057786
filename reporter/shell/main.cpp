// Entry of the reporter program.
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>

#include "common/atomicfile.h"
#include "common/programinstance.h"
#include "data/startup.h"
#include "mainwindow.h"
#include "progresswindow.h"
#include "version.h"
#include "widgets/afterpaint.h"
#include "widgets/bringtofront.h"
#include "widgets/qtmessageboxes.h"

// When the window shows and when its records do, for timing a start from
// outside (QT_LOGGING_RULES="ravell.startup.info=true").
Q_LOGGING_CATEGORY(lcStartup, "ravell.startup", QtWarningMsg)

namespace {

// As the application will tell it, known before the application exists.
QString ExecutableFolder() {
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

}  // namespace

int main(int argc, char** argv) {
  ravell::IgnoreFileSizeSignal();
  // Before the application connects to the display: the folder's lock is
  // taken, when free, and the Log folder listed meanwhile, so that a start on
  // unchanged day logs need not wait for the listing. The name first: the
  // lock file holds it.
  QApplication::setApplicationName(QStringLiteral("rvreporter"));
  const QString early_folder = ExecutableFolder();
  auto instance =
      std::make_unique<ravell::ProgramInstance>(early_folder, QStringLiteral("rvreporter"));
  std::shared_ptr<ravell::EarlyListing> early_listing;
  if (!early_folder.isEmpty() && instance->LockEarly()) {
    early_listing = std::make_shared<ravell::EarlyListing>(early_folder);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                          .arg(ravell::kVersionMajor)
                                          .arg(ravell::kVersionMinor)
                                          .arg(ravell::kVersionRelease)
                                          .arg(ravell::kVersionBuild));
  const QString program_folder = QCoreApplication::applicationDirPath();

  // A second reporter would write past days back from its own stale tables:
  // the folder is taken before anything in it is read or written.
  if (program_folder != early_folder) {
    early_listing.reset();
    instance =
        std::make_unique<ravell::ProgramInstance>(program_folder, QStringLiteral("rvreporter"));
  }
  {
    ravell::QtMessageBoxes messages;
    const std::optional<int> exit_status =
        instance->TakeFolderOrExitStatus(messages, QStringLiteral("Ravell Reporter"));
    if (exit_status) return *exit_status;
  }
  const QDateTime started = QDateTime::currentDateTimeUtc();
  ravell::RemoveStaleTemporaries(
      program_folder,
      QRegularExpression(QStringLiteral("ravtotal\\.xml|ravtotal\\.snapshot|report\\.rvr")),
      started);

  // The progress window comes first and stays the main window: closing the
  // main window closes it, which ends the program.
  ravell::ProgressWindow progress;
  // The window's records start loading as it is built; the day logs'
  // temporaries that the listing finds are removed once they are in.
  ravell::ReporterWindow window(
      {program_folder, nullptr, nullptr, true, started, std::move(early_listing)}, nullptr,
      ravell::ReporterWindow::Parts::kWithRecords);
  bool ready = false;
  QObject::connect(&window, &ravell::ReporterWindow::Closed, &progress, &QWidget::close);
  // The day logs are those of the snapshot: their records are read from it
  // while the window shows, and it is filled as soon as they are in.
  const bool warm = window.LoadedFromSnapshot();
  const auto tick = [&] {
    progress.Timer1()->stop();
    // Closed before its records were in: the program is ending.
    if (warm && !window.isVisible()) return;
    if (!warm) window.hide();
    if (window.InitForm1(progress)) {
      window.show();
      progress.hide();
      ready = true;
      ravell::CallAfterNextPaint(&window, [] { qCInfo(lcStartup) << "records shown"; });
      // Once the window has been painted: the user need not wait for it.
      QTimer::singleShot(100, &window, [&window] { window.FinishStartup(); });
    } else {
      window.hide();
      progress.hide();
      progress.close();
      QCoreApplication::quit();
    }
  };
  QObject::connect(progress.Timer1(), &QTimer::timeout, &window, tick);
  // Until the main window is ready, the progress window (or the message
  // shown in its place) is the one to come forward.
  QObject::connect(instance.get(), &ravell::ProgramInstance::ActivationRequested, &window, [&] {
    if (ready) {
      ravell::BringToFront(&window);
    } else {
      ravell::BringToFront(progress.isVisible() ? &progress : nullptr);
    }
  });
  if (warm) {
    // Nothing to show progress of: the window itself comes at once.
    window.ShowLoading();
    window.show();
    ready = true;
    ravell::CallAfterNextPaint(&window, [&] {
      qCInfo(lcStartup) << "window shown";
      tick();
    });
  } else {
    progress.show();
  }
  const int status = QApplication::exec();
  // A copy started while this one finishes waits for the folder.
  instance->StopAnswering();
  // Closed before it was done: ravtotal.xml and the snapshot are finished
  // (and a failure told) while the window still exists.
  window.FinishStartup();
  return status;
}
