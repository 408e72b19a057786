/*
 * Keeps the project list as raw text lines of name, "=", rate text, read from and written to bytes
 * through the file text codec. Load and Compose convert the whole list at once. Lookups split each
 * line at its first "=" and compare names without regard to case, so the first matching line wins.
 * Typed rates become two-decimal text through RateFromInput, and stored rate text turns back into
 * a number or whole hundredths through Rate and StoredRate.
 */
#include "projectlist.h"

#include <cmath>

#include "common/money.h"
#include "common/sametext.h"
#include "common/textcodec.h"

namespace ravell {

void ProjectList::Load(const QByteArray& bytes) {
  lines_.clear();
  QByteArray data = bytes;
  // CR LF becomes LF first, so it counts as one line end and not two; only then is a lone CR left
  // over as a line end of its own.
  data.replace("\r\n", "\n");
  data.replace('\r', '\n');
  QList<QByteArray> lines = data.split('\n');
  // A final line end leaves an empty last piece, dropped so that "a=1\r\n" gives one line; an
  // empty input gives no lines at all.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (const QByteArray& line : lines) lines_ << FromFileText(line);
}

QByteArray ProjectList::Compose() const {
  QByteArray out;
  for (const QString& line : lines_) out += ToFileText(line) + "\r\n";
  return out;
}

QString ProjectList::NameProblem(const QString& name, qsizetype max_bytes, NameSubject subject) {
  if (name.contains(u'=')) {
    return QStringLiteral(
        "A project name cannot hold \"=\": it separates the name from the rate in projects.lst.");
  }
  return ravell::NameProblem(name, subject, max_bytes);
}

std::optional<QString> ProjectList::RateFromInput(const QString& text) {
  double rate = 0;
  if (!ParseNumber(text, &rate)) return std::nullopt;
  return MoneyText(rate);
}

QString ProjectList::NameOf(const QString& line) {
  // Split at the first "=", so a rate text holding "=" stays whole. A line without "=" has an
  // empty name and an empty rate.
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.left(eq);
}

QString ProjectList::RateTextOf(const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.mid(eq + 1);
}

int ProjectList::Find(const QString& name) const {
  for (int i = 0; i < size(); ++i) {
    if (SameTextIgnoringCase(NameOf(lines_[i]), name)) return i;
  }
  return -1;
}

QString ProjectList::RateText(const QString& name) const {
  const int index = Find(name);
  return index < 0 ? QString() : RateTextOf(lines_[index]);
}

double ProjectList::Rate(const QString& name) const {
  double rate = 0;
  return ParseNumber(RateText(name), &rate) ? rate : 0;
}

qint64 ProjectList::StoredRate(const QString& name) const {
  // In the default rounding mode a halfway value goes to even: a rate of 0.125 is 12.5 hundredths,
  // which becomes 12.
  const double hundredths = std::nearbyint(Rate(name) * 100);
  // A rate beyond any whole number of hundredths (such as 5e20) is not a rate.
  return std::fabs(hundredths) < 9e18 ? static_cast<qint64>(hundredths) : 0;
}

void ProjectList::Append(const QString& name, const QString& rate_text) {
  lines_ << name + u'=' + rate_text;
}

void ProjectList::SetLine(int index, const QString& name, const QString& rate_text) {
  lines_[index] = name + u'=' + rate_text;
}

}  // namespace ravell
