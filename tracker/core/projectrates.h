#pragma once

#include <QString>
#include <QtGlobal>

namespace ravell {

// The hourly rates of the projects, as the day log needs them for earnings.
// The project list of the planning layer implements it.
class ProjectRates {
 public:
  virtual ~ProjectRates() = default;
  // Whether the project has a line in the list.
  virtual bool Lists(const QString& name) const = 0;
  // The rate text as the list keeps it; empty when the project has no line.
  virtual QString RateText(const QString& name) const = 0;
  // Hundredths per hour as the day log keeps it, halves to even.
  virtual qint64 StoredRate(const QString& name) const = 0;
};

}  // namespace ravell
