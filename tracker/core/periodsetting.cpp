/*
 * Reads a period from the Options section on each call, remembering the last text that failed to
 * parse so its warning is shown only once until the text changes.
 */
#include "periodsetting.h"

#include "common/error.h"
#include "common/messages.h"
#include "common/settings.h"
#include "common/timetext.h"

namespace ravell {

PeriodSetting::PeriodSetting(QString key, QString off_text)
    : key_(std::move(key)), off_text_(std::move(off_text)) {}

std::optional<DateTime> PeriodSetting::Read(const Settings& settings, MessageBoxes& messages) {
  const QString text = settings.Read(QStringLiteral("Options"), key_);
  if (text.isEmpty()) return std::nullopt;
  // The same bad text as last time was already reported, so it stays off without a message.
  if (text == bad_) return std::nullopt;
  try {
    const DateTime period = ParseTime(text);
    bad_.clear();
    return period;
  } catch (const ConvertError& e) {
    bad_ = text;
    messages.Show(off_text_ + QLatin1Char(' ') + e.message(), QString(), MsgIcon::kWarning);
    return std::nullopt;
  }
}

std::optional<DateTime> PeriodSetting::ReadPositive(const Settings& settings,
                                                    MessageBoxes& messages) {
  const std::optional<DateTime> period = Read(settings, messages);
  // Anything under 1000 ms, zero included, counts as off here.
  if (!period || ToMilliseconds(*period) < 1000) return std::nullopt;
  return period;
}

}  // namespace ravell
