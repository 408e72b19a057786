/*
 * Shows a column of clickable headers with one content widget open beneath its header at a time.
 * PanelHeader turns a left-button press and release inside it, or Space, Return or Enter while it
 * has focus, into Clicked. CollapsiblePanels connects each header's Clicked to OpenPanel with that
 * panel's index. OpenPanel hides every content but the chosen one and emits Opening before the
 * change and Opened after it.
 */
#include "collapsiblepanels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace ravell {

PanelHeader::PanelHeader(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  // Tab focus only, so a mouse click does not take focus, while keyboard users can still reach the
  // header and open it through keyPressEvent.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(caption);
  label_ = new QLabel(caption, this);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
  label_->setForegroundRole(QPalette::ButtonText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(label_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString PanelHeader::caption() const { return label_->text(); }

void PanelHeader::SetPressed(bool pressed) {
  setBackgroundRole(pressed ? QPalette::Highlight : QPalette::Button);
  label_->setForegroundRole(pressed ? QPalette::HighlightedText : QPalette::ButtonText);
}

void PanelHeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetPressed(true);
  QFrame::mousePressEvent(event);
}

void PanelHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    SetPressed(false);
    // Clicked fires only when the release lands inside the header, so pressing and dragging off
    // cancels; the highlight is cleared either way.
    if (rect().contains(event->position().toPoint())) emit Clicked();
  }
  QFrame::mouseReleaseEvent(event);
}

void PanelHeader::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    emit Clicked();
    return;
  }
  QFrame::keyPressEvent(event);
}

CollapsiblePanels::CollapsiblePanels(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
}

int CollapsiblePanels::AddPanel(const QString& header_name, const QString& caption,
                                QWidget* content) {
  auto* header = new PanelHeader(caption, this);
  header->setObjectName(header_name);
  const int index = int(headers_.size());
  headers_.append(header);
  contents_.append(content);
  content->setParent(this);
  // Content starts hidden; only OpenPanel shows it.
  content->setVisible(false);
  // Header then content for each panel: showing one content alone puts the
  // headers before it on top and those after it at the bottom.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // The cast above relies on the constructor having installed a QVBoxLayout.
  layout->addWidget(header);
  // Stretch 1 lets the one visible content take all the spare height.
  layout->addWidget(content, 1);
  connect(header, &PanelHeader::Clicked, this, [this, index] { OpenPanel(index); });
  // open_ starts at -1, so the first panel added opens at once.
  if (open_ < 0) OpenPanel(index);
  return index;
}

void CollapsiblePanels::OpenPanel(int index) {
  // An out-of-range or already open index returns before any signal, so Opening and Opened mark
  // real changes only.
  if (index < 0 || index >= contents_.size() || index == open_) return;
  emit Opening(index);
  for (int i = 0; i < contents_.size(); ++i) contents_[i]->setVisible(i == index);
  open_ = index;
  emit Opened(index);
}

}  // namespace ravell
