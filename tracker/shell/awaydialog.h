#pragma once

#include <QDialog>

#include "core/awaywatch.h"

class QLabel;
class QPushButton;

namespace ravell {

// The question about time away: the text and four answers. Enter and Esc
// keep the time, so a stray key changes nothing.
class AwayDialog : public QDialog {
  Q_OBJECT
 public:
  enum Result { kKeep = 1, kDiscard, kStop, kOther };

  AwayDialog(const AwayQuestion& question, QWidget* parent = nullptr);
  void reject() override;

 private:
  QLabel* text_;
};

}  // namespace ravell
