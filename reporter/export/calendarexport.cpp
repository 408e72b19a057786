#include "calendarexport.h"

#include <QCryptographicHash>

#include "common/textcodec.h"
#include "valuetext.h"

namespace ravell {

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
constexpr int kMostOctets = 75;

// A TEXT value: the separators of the format escaped, line breaks as "\n",
// other control characters (not allowed in a value) as U+FFFD.
QString EscapedText(const QString& text) {
  const QString shown = ShownText(text);
  QString escaped;
  escaped.reserve(shown.size());
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar ch = shown[i];
    switch (ch.unicode()) {
      case '\\':
      case ';':
      case ',':
        escaped += QLatin1Char('\\');
        escaped += ch;
        break;
      case '\r':
        if (i + 1 < shown.size() && shown[i + 1] == QLatin1Char('\n')) ++i;
        escaped += QStringLiteral("\\n");
        break;
      case '\n':
        escaped += QStringLiteral("\\n");
        break;
      case '\t':
        escaped += ch;
        break;
      default:
        escaped += ch.unicode() < 0x20 || ch.unicode() == 0x7F ? QChar(0xFFFD) : ch;
    }
  }
  return escaped;
}

// One content line, folded before 75 octets without cutting a UTF-8
// sequence; a continuation line starts with a space.
void AppendLine(QByteArray& out, const QByteArray& line) {
  qsizetype room = kMostOctets;
  qsizetype taken = 0;
  for (qsizetype i = 0; i < line.size();) {
    qsizetype length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    if (taken + length > room) {
      out += "\r\n ";
      room = kMostOctets - 1;
      taken = 0;
    }
    out += line.mid(i, length);
    taken += length;
    i += length;
  }
  out += "\r\n";
}

QByteArray UtcText(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QDateTime LocalTime(const QDate& date, qint64 ms, const QTimeZone& zone) {
  return QDateTime(date.addDays(ms / kMsPerDay), QTime::fromMSecsSinceStartOfDay(0), zone)
      .addMSecs(ms % kMsPerDay);
}

}  // namespace

QByteArray ComposeCalendarExport(const RecordTable& table, const QTimeZone& zone,
                                 const QDateTime& stamp) {
  const int date_field = table.FieldIndex(QStringLiteral("RecordDate"));
  const int start_field = table.FieldIndex(QStringLiteral("TimeStart"));
  const int end_field = table.FieldIndex(QStringLiteral("TimeEnd"));
  const int delta_field = table.FieldIndex(QStringLiteral("TimeDelta"));
  const int seconds_field = table.FieldIndex(QStringLiteral("Seconds"));
  const int name_field = table.FieldIndex(QStringLiteral("Name"));
  const int project_field = table.FieldIndex(QStringLiteral("Project"));
  const int id_field = table.FieldIndex(QStringLiteral("TaskId"));
  const int earnings_field = table.FieldIndex(QStringLiteral("dRate"));

  QByteArray out;
  const auto line = [&out](const QString& text) { AppendLine(out, ToUtf8Text(text)); };
  line(QStringLiteral("BEGIN:VCALENDAR"));
  line(QStringLiteral("VERSION:2.0"));
  line(QStringLiteral("PRODID:-//Ravell//Reporter//EN"));
  line(QStringLiteral("CALSCALE:GREGORIAN"));
  const QString dtstamp = QString::fromLatin1(UtcText(stamp));
  for (const int record : table.ViewRecords()) {
    const QDate date = QDate::fromJulianDay(table.Int(record, date_field));
    const qint64 start_ms = table.Int(record, start_field);
    const QDateTime start = LocalTime(date, start_ms, zone);
    // An open record has no end yet: it ends after its spent time. An end
    // before the start lies past midnight.
    QDateTime end =
        start.addSecs(table.IsNull(record, seconds_field) ? 0 : table.Int(record, seconds_field));
    if (!table.IsNull(record, end_field)) {
      qint64 end_ms = table.Int(record, end_field);
      if (end_ms < start_ms) end_ms += kMsPerDay;
      end = LocalTime(date, end_ms, zone);
    }
    const QString name = table.Text(record, name_field);
    const QString project = table.Text(record, project_field);
    // The record id names the record for good, so a calendar that imports
    // the file again updates its events instead of doubling them. Records
    // of old logs have none; their date, start and names stand in.
    QString uid = table.IsNull(record, id_field) ? QString() : table.Text(record, id_field);
    if (uid.isEmpty()) {
      QCryptographicHash hash(QCryptographicHash::Sha1);
      hash.addData(ToFileText(name));
      hash.addData(QByteArrayView("\0", 1));
      hash.addData(ToFileText(project));
      uid = QStringLiteral("%1-%2-%3")
                .arg(date.toString(QStringLiteral("yyyyMMdd")))
                .arg(start_ms)
                .arg(QString::fromLatin1(hash.result().toHex().left(16)));
    }
    line(QStringLiteral("BEGIN:VEVENT"));
    line(QStringLiteral("UID:") + EscapedText(uid) + QStringLiteral("@ravell"));
    line(QStringLiteral("DTSTAMP:") + dtstamp);
    line(QStringLiteral("DTSTART:") + QString::fromLatin1(UtcText(start)));
    line(QStringLiteral("DTEND:") + QString::fromLatin1(UtcText(end)));
    line(QStringLiteral("SUMMARY:") + EscapedText(name));
    if (!project.isEmpty()) line(QStringLiteral("CATEGORIES:") + EscapedText(project));
    line(QStringLiteral("DESCRIPTION:") +
         EscapedText(QStringLiteral("Spent time %1\nEarnings %2")
                         .arg(ExportValueText(table, record, delta_field),
                              ExportValueText(table, record, earnings_field))));
    line(QStringLiteral("END:VEVENT"));
  }
  line(QStringLiteral("END:VCALENDAR"));
  return out;
}

}  // namespace ravell
