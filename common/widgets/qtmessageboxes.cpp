/*
 * Shows message texts in modal QMessageBox dialogs and maps the pressed button back to a
 * MsgResult. ShortMessageText cuts a text to what the box shows. Show uses it, puts the whole text
 * under the details when something was cut, and translates MsgIcon and MsgButtons to Qt's icons
 * and buttons.
 */
#include "qtmessageboxes.h"

#include <QApplication>
#include <QMessageBox>

namespace ravell {

namespace {

// A text of many lines would make a box taller than the screen, its buttons
// out of reach: the box shows the start, the rest is under "Show Details".
constexpr int kShownLines = 20;
constexpr int kShownCharacters = 2000;

}  // namespace

QString ShortMessageText(const QString& text) {
  QString shown = text.left(kShownCharacters);
  qsizetype at = -1;
  for (int line = 0; line < kShownLines; ++line) {
    at = shown.indexOf(u'\n', at + 1);
    if (at < 0) break;
  }
  if (at >= 0) shown.truncate(at);
  // Marks any cut, by characters or by lines, with a line of dots; comparing sizes is enough
  // because shown is always a prefix of text.
  if (shown.size() < text.size()) shown += QStringLiteral("\n...");
  return shown;
}

MsgResult QtMessageBoxes::Show(const QString& text, const QString& caption, MsgIcon icon,
                               MsgButtons buttons) {
  QMessageBox box(owner_);
  box.setWindowTitle(!caption.isEmpty()            ? caption
                     : !default_caption_.isEmpty() ? default_caption_
                                                   : QApplication::applicationName());
  const QString shown = ShortMessageText(text);
  box.setText(shown);
  if (shown != text) box.setDetailedText(text);
  switch (icon) {
    case MsgIcon::kNone:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MsgIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::kError:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case MsgButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MsgButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MsgButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MsgResult::kYes;
    case QMessageBox::No:
      return MsgResult::kNo;
    case QMessageBox::Cancel:
      return MsgResult::kCancel;
    // Every other button, Ok included, maps to kOk.
    default:
      return MsgResult::kOk;
  }
}

}  // namespace ravell
