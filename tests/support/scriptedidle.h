#pragma once
// A desktop idle time the test moves: input now, or none known.

#include <optional>

#include "common/clock.h"
#include "core/awaywatch.h"

namespace ravell::testing {

class ScriptedIdle : public IdleSource {
 public:
  explicit ScriptedIdle(const Clock& clock) : clock_(clock) {}
  std::optional<qint64> IdleMs() override {
    if (unknown) return std::nullopt;
    return clock_.Read().utc_ms - last_input_ms_;
  }
  void Input() { last_input_ms_ = clock_.Read().utc_ms; }
  bool unknown = false;

 private:
  const Clock& clock_;
  qint64 last_input_ms_ = 0;
};

}  // namespace ravell::testing
