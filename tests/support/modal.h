#pragma once
// Widget test helpers: find a control by name, answer a modal dialog.

#include <QApplication>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ravell::testing {

template <typename T>
T* Child(const QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QLatin1String(name));
  if (!child) qFatal("no child %s", name);
  return child;
}

// Makes the window active, so keys go where the user's would.
inline void Activate(QWidget* window) {
  QApplication::setActiveWindow(window);
  if (!QTest::qWaitForWindowActive(window)) qFatal("window not active");
}

// Types the text into the focused field in place of what it holds.
inline void TypeIntoFocus(const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) qFatal("nothing has the focus");
  QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(focus, Qt::Key_Delete);
  QTest::keyClicks(focus, text);
}

// A key pressed where the focus is.
inline void KeyOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) qFatal("nothing has the focus");
  QTest::keyClick(focus, key, modifiers);
}

// A time typed into a time field from its first section, then Return, which
// ends the entry (and presses the dialog's default button, if it has one).
inline void TypeTime(QTimeEdit* field, const QString& text) {
  field->setSelectedSection(QDateTimeEdit::HourSection);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

// Runs the action on the modal dialog once its own event loop runs.
inline void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) qFatal("no modal dialog");
    action(modal);
  });
}

}  // namespace ravell::testing
