#pragma once

#include <QString>
#include <optional>

#include "common/datetime.h"

namespace ravell {

class MessageBoxes;
class Settings;

// A period kept as a time text under [Options] of ravell.ini, read at each
// use. An empty key means off; a text that is not a time is said once (until
// the value changes) and also means off, so a tick that meets it every second
// does not repeat the message.
class PeriodSetting {
 public:
  // off_text: what the message says is off, e.g. "Automatic saving is off:
  // the interval in ravell.ini is wrong."
  PeriodSetting(QString key, QString off_text);

  // The period, or nullopt when the key is empty or not a time text.
  std::optional<DateTime> Read(const Settings& settings, MessageBoxes& messages);
  // The same, where a zero period means off too.
  std::optional<DateTime> ReadPositive(const Settings& settings, MessageBoxes& messages);

 private:
  QString key_;
  QString off_text_;
  QString bad_;
};

}  // namespace ravell
