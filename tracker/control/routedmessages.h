#pragma once

#include <QStringList>

#include "common/messages.h"

namespace ravell {

// The tracker's message boxes with a detour: while a capture is open, a
// message is kept for the caller instead of shown. A command from outside
// (the control interface) answers with its messages, and nobody at the
// screen is asked.
class RoutedMessages : public MessageBoxes {
 public:
  explicit RoutedMessages(MessageBoxes& shown) : shown_(shown) {}

  // A captured question gets the answer that changes nothing: Cancel or No.
  MsgResult Show(const QString& text, const QString& caption, MsgIcon icon,
                 MsgButtons buttons) override;

  // Keeps every message shown while it lives.
  class Capture {
   public:
    explicit Capture(RoutedMessages& messages);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const QStringList& texts() const { return texts_; }
    void Add(const QString& text) { texts_ << text; }

   private:
    RoutedMessages& messages_;
    Capture* outer_;
    QStringList texts_;
  };

 private:
  MessageBoxes& shown_;
  Capture* capture_ = nullptr;
};

}  // namespace ravell
