// Program entry of the tracker: splash, main window (which runs start-up),
// then the event loop until Shut down or the end of the session.
#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QFileInfo>

#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/programinstance.h"
#include "common/settings.h"
#include "common/timetext.h"
#include "control/controlservice.h"
#include "control/routedmessages.h"
#include "control/trackercontrol.h"
#include "mainwindow.h"
#include "outside/guilink.h"
#include "outside/noteslibrary.h"
#include "shutdownsignals.h"
#include "widgets/qtmessageboxes.h"

int main(int argc, char** argv) {
  ravell::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ravell"));
  // The window hides to the tray; only Shut down ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  // Found once here and handed on, so every object can run on another folder.
  const QString program_folder = QCoreApplication::applicationDirPath();
  ravell::QtMessageBoxes messages;

  // A second tracker would save today's log from its own grid over the
  // first's: the folder is taken before anything in it is read or written.
  ravell::ProgramInstance instance(program_folder, QStringLiteral("ravell"));
  if (const std::optional<int> exit_status =
          instance.TakeFolderOrExitStatus(messages, QStringLiteral("Ravell"))) {
    return *exit_status;
  }
  const QDateTime started = QDateTime::currentDateTimeUtc();
  ravell::SystemClock clock;
  ravell::RemoveStaleTemporaries(
      program_folder,
      QRegularExpression(QStringLiteral(
          "(ravell\\.ini|ravell\\.recovery|projects\\.lst|todo\\.tre|plans\\.lst)(\\.bak)?")),
      started);
  ravell::RemoveStaleTemporaries(
      QFileInfo(ravell::DayLogFilePath(program_folder, clock.TodayDate())).path(),
      QRegularExpression(QStringLiteral("\\d+_\\d+_\\d+\\.tl(\\.bak)?")), started);

  ravell::GuiLibrary gui(program_folder, messages);

  const bool splash = !ravell::Settings(program_folder).HideSplash();
  if (splash) gui.ShowSplash(nullptr);

  // A command from the control interface answers with its messages instead.
  ravell::RoutedMessages routed_messages(messages);
  ravell::TrackerEnvironment env;
  env.program_folder = program_folder;
  env.clock = &clock;
  env.messages = &routed_messages;
  env.notes_loader =
      [program_folder](ravell::MessageBoxes& m) -> std::unique_ptr<ravell::NotesLink> {
    return ravell::NotesLibrary::Load(program_folder, m);
  };
  ravell::Tracker tracker(std::move(env));
  ravell::MainWindow window(tracker, gui);
  messages.SetOwner(&window);
  window.FormCreate();

  if (splash) gui.CloseSplash();

  if (tracker.quit_requested()) {
    window.EndSession();
    return 0;
  }

  ravell::ShutdownSignals shutdown_signals;
  QObject::connect(&shutdown_signals, &ravell::ShutdownSignals::ShutdownRequested, &window,
                   &ravell::MainWindow::EndSession);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.EndSession(); });
  // A start during start-up is answered now, by the finished window.
  QObject::connect(&instance, &ravell::ProgramInstance::ActivationRequested, &window,
                   &ravell::MainWindow::BringToFront);

  // Commands from outside wait while a dialog waits for the user, as the
  // window's own do. Without a session bus the tracker runs without them.
  ravell::TrackerControl control(tracker, routed_messages,
                                 [] { return QApplication::activeModalWidget() != nullptr; });
  ravell::ControlService control_service(control, tracker.day_log());
  control_service.Register(QDBusConnection::sessionBus(), program_folder);

  // The window centres itself when first shown.
  if (window.ShouldShowAtStart()) window.show();
  return app.exec();
}
