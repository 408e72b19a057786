#pragma once

class QAction;

namespace ravell {

struct CommandStates;

// The tool bars' buttons whose state follows the session and the settings:
// which are enabled, checked and shown. The window builds the buttons and
// hands them over; the bars own them.
class ToolBarState {
 public:
  enum Button {
    kStartNew,
    kPause,
    kStop,
    kInsert,
    kOpenDb,
    kReporter,
    kShowToDo,
    kShowLog,
    kShowRate,
    kButtonCount,
    kNone = kButtonCount,
  };

  void Keep(Button button, QAction* action) { buttons_[button] = action; }
  QAction* button(Button button) const { return buttons_[button]; }

  // The task buttons: what the session allows now; Pause stays down while paused.
  void ApplyCommands(const CommandStates& commands);
  // The launchers show only where there is something to launch.
  void ShowLaunchers(bool notes_db, bool reporter);

 private:
  QAction* buttons_[kButtonCount] = {};
};

}  // namespace ravell
