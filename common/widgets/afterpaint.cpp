/*
 * Waits for a window's first paint, or a time limit, and then runs a callback once. A PaintWatch
 * is parented to the window, so it is deleted with it, and it filters the window's events. Either
 * a Paint event, through a queued call, or a single-shot timer reaches Call.
 */
#include "afterpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ravell {
namespace {

class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* window, std::function<void()> call, int at_most_ms)
      : QObject(window), window_(window), call_(std::move(call)) {
    window->installEventFilter(this);
    QTimer::singleShot(at_most_ms, this, [this] { Call(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The paint of the window's tree is flushed before the event loop runs
    // the next queued call.
    if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QMetaObject::invokeMethod(
          this, [this] { Call(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Call() {
    if (!call_) return;
    // Emptied before anything else, so whichever of the paint and the timer comes second finds
    // call_ empty and returns.
    const std::function<void()> call = std::exchange(call_, nullptr);
    window_->removeEventFilter(this);
    deleteLater();
    call();
  }

  QWidget* window_;
  std::function<void()> call_;
  bool painted_ = false;
};

}  // namespace

void CallAfterNextPaint(QWidget* window, std::function<void()> call, int at_most_ms) {
  new PaintWatch(window, std::move(call), at_most_ms);
}

}  // namespace ravell
