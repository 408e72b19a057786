/*
 * Edits a project's name and rate in a dialog of fixed size. SetFields loads the caption and
 * values and centres the dialog on its owner. Button1Click cleans the name and checks it against
 * the byte limit, then reads the rate; it accepts only when both pass and writes the cleaned
 * values back into the fields. Callers then read ProjectText and RateText. Warnings go through the
 * given MessageBoxes, or a plain warning box when it is null, and focus returns to the field at
 * fault.
 */
#include "projectdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "common/messages.h"
#include "common/names.h"
#include "planning/projectlist.h"

namespace ravell {

ProjectDialog::ProjectDialog(MessageBoxes* messages, QWidget* parent)
    : QDialog(parent), messages_(messages) {
  setObjectName(QStringLiteral("TForm8"));

  auto* project_label = new QLabel(QStringLiteral("Project name:"), this);
  project_label->setObjectName(QStringLiteral("Label1"));
  project_ = new QLineEdit(this);
  project_->setObjectName(QStringLiteral("Project"));
  project_label->setBuddy(project_);
  auto* rate_label = new QLabel(QStringLiteral("Rate:"), this);
  rate_label->setObjectName(QStringLiteral("Label2"));
  rate_ = new QLineEdit(this);
  rate_->setObjectName(QStringLiteral("Rate"));
  rate_label->setBuddy(rate_);

  button1_ = new QPushButton(QStringLiteral("OK"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  // As the default button, Enter in either field runs the checks in Button1Click rather than
  // closing the dialog unchecked.
  button1_->setDefault(true);
  connect(button1_, &QPushButton::clicked, this, &ProjectDialog::Button1Click);
  button2_ = new QPushButton(QStringLiteral("Cancel"), this);
  button2_->setObjectName(QStringLiteral("Button2"));
  connect(button2_, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->addWidget(project_label, 0, 0);
  grid->addWidget(project_, 0, 1);
  grid->addWidget(rate_label, 1, 0);
  grid->addWidget(rate_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  grid->addLayout(buttons, 2, 0, 1, 2);
  project_->setMinimumWidth(180);
  // Fixed at the size hint once the layout is complete, with the name field at least 180 wide.
  setFixedSize(sizeHint());
}

void ProjectDialog::SetFields(const QString& caption, const QString& name, const QString& rate) {
  setWindowTitle(caption);
  project_->setText(name);
  rate_->setText(rate);
  project_->setFocus();
  // All text is selected, so typing replaces the preset name.
  project_->selectAll();
  CentreOnOwner();
}

QString ProjectDialog::ProjectText() const { return project_->text(); }
QString ProjectDialog::RateText() const { return rate_->text(); }

void ProjectDialog::Button1Click() {
  const QString name = TypedName(ProjectText());
  // The cleaned name is written back so the user sees what will be kept, even when a later check
  // fails.
  if (name != ProjectText()) project_->setText(name);
  const QString problem = ProjectList::NameProblem(name, max_name_bytes_);
  if (!problem.isEmpty()) {
    Warn(problem, project_);
    return;
  }
  // RateFromInput gives nothing for input it cannot read as a number; otherwise its text replaces
  // what was typed.
  const std::optional<QString> rate = ProjectList::RateFromInput(RateText());
  if (!rate) {
    Warn(QStringLiteral("Please set rate as float number"), rate_);
    return;
  }
  rate_->setText(*rate);
  accept();
}

void ProjectDialog::Warn(const QString& text, QLineEdit* focus) {
  if (messages_) {
    messages_->Show(text, windowTitle(), MsgIcon::kWarning);
  } else {
    QMessageBox::warning(this, windowTitle(), text);
  }
  // Focus goes back to the faulty field so the user can correct it at once.
  focus->setFocus();
}

void ProjectDialog::CentreOnOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // With no owner, or a hidden one, the dialog is left where the window system puts it.
  if (!owner || !owner->isVisible()) return;
  // The dialog's own size stands for its frame and is centred on the owner's frame.
  QRect frame(QPoint(0, 0), size());
  frame.moveCenter(owner->frameGeometry().center());
  move(frame.topLeft());
}

}  // namespace ravell
