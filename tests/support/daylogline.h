#pragma once

#include <QByteArray>
#include <QDate>

namespace ravell::testing {

// One day log line spelled out byte by byte, so a fixture does not lean on
// the writer it tests: the tracker's form with TABs, or the reporter's.
inline QByteArray DayLogLine(const QDate& day, const char* start, const char* end,
                             const char* delta, const QByteArray& name, const QByteArray& project,
                             const QByteArray& id, const QByteArray& rate, bool tabs = true) {
  const QByteArray tab = tabs ? "\t" : "";
  return "<TaskInstance><Prolog></Prolog><Year>" + QByteArray::number(day.year()) +
         "</Year><Month>" + QByteArray::number(day.month()) + "</Month><Day>" +
         QByteArray::number(day.day()) + "</Day><TimeStart>" + start + "</TimeStart><TimeEnd>" +
         end + "</TimeEnd><TimeDelta>" + delta + "</TimeDelta>" + tab + "<Name>" + name +
         "</Name>" + tab + "<Project>" + project + "</Project>" + tab + "<TaskId>" + id +
         "</TaskId>" + tab + "<Rate>" + rate + "</Rate></TaskInstance>\r\n";
}

}  // namespace ravell::testing
