/*
 * Sends each message box either to the screen or to the innermost open Capture. A Capture
 * registers itself when constructed and restores the previous one when destroyed, so captures
 * nest.
 */
#include "routedmessages.h"

namespace ravell {

MsgResult RoutedMessages::Show(const QString& text, const QString& caption, MsgIcon icon,
                               MsgButtons buttons) {
  // With no capture open, the message goes to the wrapped boxes and the user's real answer is
  // returned.
  if (!capture_) return shown_.Show(text, caption, icon, buttons);
  capture_->Add(text);
  switch (buttons) {
    case MsgButtons::kOk:
      return MsgResult::kOk;
    case MsgButtons::kYesNo:
      return MsgResult::kNo;
    case MsgButtons::kOkCancel:
    case MsgButtons::kYesNoCancel:
      break;
  }
  return MsgResult::kCancel;
}

RoutedMessages::Capture::Capture(RoutedMessages& messages)
    : messages_(messages), outer_(messages.capture_) {
  messages_.capture_ = this;
}

RoutedMessages::Capture::~Capture() { messages_.capture_ = outer_; }

}  // namespace ravell
