#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace ravell {

class MessageBoxes;

// The project dialog TForm8: a project's name and hourly rate. OK trims the
// name and accepts only a name the project list and the storage target can
// keep and a rate that reads as a number, written back with two decimals.
class ProjectDialog : public QDialog {
  Q_OBJECT
 public:
  // Warnings go through messages; a plain warning box when null.
  explicit ProjectDialog(MessageBoxes* messages, QWidget* parent = nullptr);

  void SetFields(const QString& caption, const QString& name, const QString& rate);
  // The most bytes of a name the storage target keeps; 0 (the default) for no limit.
  void SetMaxNameBytes(qsizetype max_bytes) { max_name_bytes_ = max_bytes; }
  QString ProjectText() const;
  QString RateText() const;

  void Button1Click();

 private:
  void Warn(const QString& text, QLineEdit* focus);
  void CentreOnOwner();

  MessageBoxes* messages_;
  qsizetype max_name_bytes_ = 0;
  QLineEdit* project_;
  QLineEdit* rate_;
  QPushButton* button1_;
  QPushButton* button2_;
};

}  // namespace ravell
