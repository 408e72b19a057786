/*
 * Pushes the session's command states and the launchers' availability onto the tool bar actions
 * handed over through Keep. Both methods index buttons_ directly, so each button they touch must
 * be kept first.
 */
#include "toolbarstate.h"

#include <QAction>

#include "core/tasksession.h"

namespace ravell {

void ToolBarState::ApplyCommands(const CommandStates& commands) {
  buttons_[kStartNew]->setEnabled(commands.start_new);
  buttons_[kPause]->setEnabled(commands.pause);
  buttons_[kPause]->setChecked(commands.pause_down);
  buttons_[kStop]->setEnabled(commands.stop);
  buttons_[kInsert]->setEnabled(commands.insert_task);
}

void ToolBarState::ShowLaunchers(bool notes_db, bool reporter) {
  buttons_[kOpenDb]->setVisible(notes_db);
  buttons_[kReporter]->setVisible(reporter);
}

}  // namespace ravell
