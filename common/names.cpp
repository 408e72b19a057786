/*
 * Checks a typed task or project name against what the stored files and links can hold.
 * NameProblem tests for tabs and line breaks first, then for a closing tag of the day log record
 * or of any of its elements in the name's file bytes, then for a byte length over max_bytes. It
 * returns the first refusal it finds, worded for the subject, or an empty string when none
 * applies.
 */
#include "names.h"

#include <QByteArray>

#include "daylogrecord.h"
#include "textcodec.h"

namespace ravell {
namespace {

// The record's tag, then its elements in their order there.
QList<const char*> RecordTags() {
  // The record's own tag is checked as well as its elements, so a name can close none of them.
  QList<const char*> tags{kDayLogRecordName};
  for (int e = 0; e < kDayLogElementCount; ++e) {
    tags << DayLogElementName(static_cast<DayLogElement>(e));
  }
  return tags;
}

QString Subject(NameSubject subject) {
  return subject == NameSubject::kProject ? QStringLiteral("A project name")
                                          : QStringLiteral("Task and project names");
}

}  // namespace

QString TypedName(const QString& text) { return text.trimmed(); }

QString NameProblem(const QString& name, NameSubject subject, qsizetype max_bytes) {
  if (name.contains(u'\t') || name.contains(u'\r') || name.contains(u'\n')) {
    return Subject(subject) + QStringLiteral(" cannot hold tabs or line breaks.");
  }
  // The readers compare tags byte for byte, case included.
  const QByteArray bytes = ToFileText(name);
  for (const char* element : RecordTags()) {
    // "</" and the tag are matched without the ">", so a name holding just the start of a closing
    // tag is refused as well.
    if (bytes.contains(QByteArray("</") + element)) {
      return Subject(subject) +
             QStringLiteral(" cannot hold \"</%1\": the day log file ends a field at \"</%1>\".")
                 .arg(QLatin1String(element));
    }
  }
  // File bytes are counted, not characters: a kept raw byte counts as one, an accented letter as
  // its UTF-8 length.
  if (max_bytes > 0 && bytes.size() > max_bytes) {
    return Subject(subject) +
           QStringLiteral(
               " can hold at most %1 bytes with the storage target Notes or Combine; this one "
               "holds %2.")
               .arg(max_bytes)
               .arg(bytes.size());
  }
  return QString();
}

}  // namespace ravell
