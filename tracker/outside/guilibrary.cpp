/*
 * Loads the dialog library from the program folder on demand and calls its exported functions
 * found by name. Each dialog call runs the tray-menu detach hook, loads the library, resolves and
 * runs the function, flushes deferred deletions, unloads it and then runs the attach hook. The
 * splash alone keeps the library loaded between ShowSplash and CloseSplash, and the destructor
 * unloads it if still held. Load and lookup failures are shown as error messages and make a dialog
 * return 0.
 */
#include <dlfcn.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include "common/messages.h"
#include "core/password.h"
#include "guilink.h"
#include "rvgui_api.h"
#include "textblock.h"

namespace ravell {

namespace {

// Runs a call-back when the scope ends, whichever way it ends.
class OnExit {
 public:
  explicit OnExit(const std::function<void()>& fn) : fn_(fn) {}
  ~OnExit() {
    if (fn_) fn_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  // Holds a reference, so the function passed in must outlive this object, as the Impl member in
  // RunDialog does.
  const std::function<void()>& fn_;
};

// Exceptions must not cross into the library's C code.
template <typename Convert>
const char* PasswordCallback(QByteArray& buffer, intptr_t block, Convert convert) {
  // Any failure gives an empty text rather than an exception, and the pointer stays valid until
  // the next call with the same buffer.
  try {
    buffer = ToFileText(convert(TakeTextBlock(block)));
  } catch (...) {
    buffer.clear();
  }
  return buffer.constData();
}

}  // namespace

struct GuiLibrary::Impl {
  QString program_folder;
  MessageBoxes& messages;
  std::function<void()> detach;
  std::function<void()> attach;
  void* splash = nullptr;  // the library kept loaded between ShowSplash and CloseSplash

  void* Open() {
    const QByteArray path =
        QFile::encodeName(program_folder + QLatin1Char('/') + QLatin1String(kFileName));
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      messages.Show(QStringLiteral("Can not load library %1").arg(QLatin1String(kFileName)),
                    QString(), MsgIcon::kError);
    }
    return handle;
  }

  template <typename Fn>
  Fn Resolve(void* handle, const char* name) {
    auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
    // A missing symbol is reported and gives null, which callers test before calling.
    if (!fn) {
      messages.Show(QStringLiteral("Method with name %1 was not found").arg(QLatin1String(name)),
                    QString(), MsgIcon::kError);
    }
    return fn;
  }

  // Objects the dialog left for deferred deletion have their code in the
  // library, so they must go before it is unmapped.
  static void Close(void* handle) {
    // Events are processed first so that deletions they post are also flushed before the unmap.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlclose(handle);
  }

  // One dialog: detach the tray menu, load, call, unload, attach again.
  template <typename Fn, typename Call>
  int RunDialog(const char* name, Call call) {
    if (detach) detach();
    // Created before the load, so attach runs on every return, also when the library or function
    // is missing.
    OnExit attach_again(attach);
    void* handle = Open();
    if (!handle) return 0;
    int result = 0;
    // A missing function leaves result at 0, the same as a failed load.
    if (Fn fn = Resolve<Fn>(handle, name)) result = call(fn);
    Close(handle);
    return result;
  }
};

GuiLibrary::GuiLibrary(QString program_folder, MessageBoxes& messages)
    : impl_(new Impl{std::move(program_folder), messages, {}, {}}) {}

GuiLibrary::~GuiLibrary() {
  if (impl_->splash) dlclose(impl_->splash);
}

void GuiLibrary::SetTrayMenuHooks(std::function<void()> detach, std::function<void()> attach) {
  impl_->detach = std::move(detach);
  impl_->attach = std::move(attach);
}

void GuiLibrary::ShowSplash(void* app_window) {
  if (!impl_->splash) impl_->splash = impl_->Open();
  if (!impl_->splash) return;
  if (auto fn = impl_->Resolve<RvShowSplashFn>(impl_->splash, "ShowSplash")) fn(app_window);
}

void GuiLibrary::CloseSplash() {
  if (!impl_->splash) return;
  void* handle = impl_->splash;
  // The member is cleared before the call, so the destructor does not close this handle a second
  // time.
  impl_->splash = nullptr;
  if (auto fn = impl_->Resolve<RvCloseSplashFn>(handle, "CloseSplash")) fn();
  Impl::Close(handle);
}

void GuiLibrary::ShowAbout(void* app_window) {
  impl_->RunDialog<RvShowAboutFn>("ShowAbout", [&](RvShowAboutFn fn) {
    fn(app_window);
    return 0;
  });
}

int GuiLibrary::ShowOptions(void* app_window, bool setup_mode) {
  return impl_->RunDialog<RvShowOptionsFn>("ShowOptions", [&](RvShowOptionsFn fn) {
    // The flag crosses the C boundary as 1 or 0, with both password callbacks for the library to
    // use.
    return fn(app_window, setup_mode ? 1 : 0, RavellUnscrambleCallback, RavellScrambleCallback);
  });
}

int GuiLibrary::ShowAlarm(void* app_window, const QString& message, const QString& task,
                          const QString& project) {
  // Converted here so the byte arrays outlive the call that receives their pointers.
  const QByteArray message_text = ToFileText(message);
  const QByteArray task_text = ToFileText(task);
  const QByteArray project_text = ToFileText(project);
  return impl_->RunDialog<RvShowAlarmFn>("ShowAlarm", [&](RvShowAlarmFn fn) {
    return fn(app_window, message_text.constData(), task_text.constData(),
              project_text.constData());
  });
}

// A buffer per direction, so one result survives a call of the other.
extern "C" const char* RavellUnscrambleCallback(intptr_t block) {
  static QByteArray buffer;
  return PasswordCallback(buffer, block, UnscramblePassword);
}

extern "C" const char* RavellScrambleCallback(intptr_t block) {
  static QByteArray buffer;
  return PasswordCallback(buffer, block, ScramblePassword);
}

}  // namespace ravell
