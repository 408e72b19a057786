/*
 * Builds the modal question shown after time away: a wrapped plain-text label over a row of four
 * buttons, each ending the dialog with its own Result code. Keep is the default button and reject
 * also ends with kKeep, so Enter and Esc give the same answer.
 */
#include "awaydialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravell {

AwayDialog::AwayDialog(const AwayQuestion& question, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AwayDialog"));
  setWindowTitle(QStringLiteral("Ravell: time away"));
  // Seen on return even over other programs' windows.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(question.text, this);
  text_->setObjectName(QStringLiteral("AwayText"));
  text_->setTextFormat(Qt::PlainText);  // names are shown as they are
  text_->setWordWrap(true);
  // About fifty average characters wide, so that wrapping does not squeeze the question into a
  // narrow column.
  text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 50);
  layout->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  struct Button {
    const char* name;
    QString caption;
    Result result;
  } const rows[] = {
      {"KeepButton", QStringLiteral("Keep the time"), kKeep},
      {"DiscardButton", QStringLiteral("Discard it"), kDiscard},
      {"StopButton", question.stop_caption, kStop},
      {"OtherTaskButton", QStringLiteral("Record as another task..."), kOther},
  };
  for (const Button& row : rows) {
    auto* button = new QPushButton(row.caption, this);
    button->setObjectName(QLatin1String(row.name));
    // With auto-default off on every button, moving focus does not change what Enter presses; Keep
    // alone stays the default.
    button->setAutoDefault(false);
    if (row.result == kKeep) button->setDefault(true);
    const Result result = row.result;
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // The dialog is fixed to the size its layout asks for.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Esc and the window's close button end the dialog with kKeep rather than QDialog's rejected code
// 0.
void AwayDialog::reject() { done(kKeep); }

}  // namespace ravell
