#pragma once

// Where errors go. What reads, writes or converts (files, texts, tables)
// throws these and shows nothing. A damaged record is no error: the day log
// readers skip and count it, and their callers warn about it.
// Whoever runs a command (the tracker's Tracker, TaskSession and windows'
// RunCommand; the reporter's record editing, export, report and preview)
// catches Error and shows message() as it is through MessageBoxes
// (messages.h, so tests answer them) with MsgIcon::kError; the program goes
// on. At start-up (Tracker::Start, ReporterStartup with its consolidation)
// each part that cannot be read is shown once and the program starts on
// the rest (only a Notes link that cannot open ends the tracker); records
// left out are summed up in one warning. No exception leaves a plug-in's C
// entry points.

#include <QString>
#include <exception>

namespace ravell {

// An error that ends the command that raised it; its message is shown as is.
class Error : public std::exception {
 public:
  explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// A text that is not a valid number, time or date.
class ConvertError : public Error {
 public:
  using Error::Error;
};

// A file that could not be read or written.
class FileError : public Error {
 public:
  using Error::Error;
};

}  // namespace ravell
