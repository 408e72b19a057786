/*
 * Overloads GoogleTest uses to print QString, QByteArray and QStringList values in failure
 * messages, with each list item quoted on its own line.
 */
#pragma once
// Readable failure output for Qt values in GoogleTest.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (const QString& text : list) *os << "\n  \"" << text.toStdString() << '"';
  *os << " }";
}
