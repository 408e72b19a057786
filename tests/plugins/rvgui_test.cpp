// The GUI library's dialogs, driven by objectName, and its C exports through
// the built librvgui.so the way the tracker loads it.
#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <functional>

#include "alarmdialog.h"
#include "common/atomicfile.h"
#include "guiversion.h"
#include "optionsdialog.h"
#include "optionsmodel.h"
#include "rvgui_api.h"

namespace ravell {
namespace {

// Stand-ins for the tracker's call-backs: "scrambling" wraps the text in
// S(...), so a mixed-up direction shows. Like the tracker's, they free the
// block and return a text of their own.
struct CallbackLog {
  // Each call-back bumps its own counter, so a test can check how often the dialog asked for each
  // direction. `result` owns the bytes whose pointer the call-backs return, and that pointer stays
  // valid only until the next call-back overwrites it.
  int unscrambles = 0;
  int scrambles = 0;
  QByteArray result;
} g_log;

// Copies the zero-terminated text and releases the block with std::free, so the library must pass
// a malloc-compatible block. A zero handle gives an empty text and frees nothing.
QByteArray TakeBlock(intptr_t block) {
  if (!block) return QByteArray();
  QByteArray text(reinterpret_cast<const char*>(block));
  std::free(reinterpret_cast<void*>(block));
  return text;
}

// Accepts only the "S(...)" form and strips the wrapper: "S(secret)" has size 9, so mid(2, 6)
// gives "secret". Any other stored text unscrambles to an empty string.
const char* TestUnscramble(intptr_t block) {
  ++g_log.unscrambles;
  const QByteArray text = TakeBlock(block);
  g_log.result =
      text.startsWith("S(") && text.endsWith(')') ? text.mid(2, text.size() - 3) : QByteArray();
  return g_log.result.constData();
}

// An empty password stays empty rather than becoming "S()", which keeps "Password=" with no value
// in the default file. For example, "pw" becomes "S(pw)".
const char* TestScramble(intptr_t block) {
  ++g_log.scrambles;
  const QByteArray text = TakeBlock(block);
  g_log.result = text.isEmpty() ? QByteArray() : "S(" + text + ")";
  return g_log.result.constData();
}

// Every key in the form the dialog writes it, plus a section it must keep.
const QByteArray kFullIni =
    "[Storage]\r\nTarget=Combine\r\n"
    "[Startup]\r\nHideSplash=Yes\r\nHideToTray=No\r\nLoadNotesToDo=Yes\r\n"
    "[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=0:10:00\r\n"
    "IdleDetection=Yes\r\nIdleTime=0:07:00\r\nSleepDetection=Yes\r\nRemindNoTask=\r\n"
    "RemindLongTask=1:30:00\r\n"
    "[Notes]\r\nServer=Local\r\nDataBase=/data/rvlog.nsf\r\nPassword=S(secret)\r\n"
    "[GUI]\r\nWindowTop=10\r\n";

// A file that cannot be opened reads as "<missing>". A comparison with the expected contents then
// fails with a readable value, rather than matching an empty expectation.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Finds the widget by objectName anywhere below `parent` and returns null if none matches. Callers
// use the result without a check, so these names must match the ones the dialogs set.
template <class T>
T* Child(QWidget* parent, const char* name) {
  return parent->findChild<T*>(QString::fromLatin1(name));
}

// Goes through the button box, as a user would, so the dialog's own checks and writing run before
// it is accepted.
void ClickOk(QWidget* dialog) {
  Child<QDialogButtonBox>(dialog, "ButtonBox")->button(QDialogButtonBox::Ok)->click();
}

// An options dialog over <folder>/ravell.ini that collects its error
// messages instead of showing message boxes.
struct OptionsFixture {
  // The model reads `<folder>/ravell.ini` through the given call-backs, and the dialog is built on
  // that model. Errors are routed into `errors` before show(), so no message box can block a test.
  // Showing the dialog makes the visibility, activation and focus checks meaningful.
  explicit OptionsFixture(const QString& folder, bool setup_mode = false,
                          RvPasswordCallback unscramble = TestUnscramble,
                          RvPasswordCallback scramble = TestScramble)
      : model(folder, PasswordCallbacks(unscramble, scramble)), dialog(model, setup_mode) {
    dialog.SetErrorSink([this](const QString& message) { errors << message; });
    dialog.show();
  }
  template <class T>
  T* Get(const char* name) {
    return Child<T>(&dialog, name);
  }
  // "Still open" means that a refused OK neither closed the dialog nor set its result to Accepted.
  bool StillOpen() const { return dialog.isVisible() && dialog.result() != QDialog::Accepted; }

  // This member must stay declared before `dialog`, because members are built in declaration order
  // and the dialog is constructed from the model.
  OptionsModel model;
  OptionsDialog dialog;
  QStringList errors;
};

}  // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot with the same name less that suffix.
class RvGuiTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function, so the call-back counters and the last result start from zero
  // each time.
  void init() { g_log = CallbackLog(); }

  void OptionsShowStoredValuesAndWriteChangesBack() {
    QTemporaryDir folder;
    // The file exists before the fixture is built, so the dialog loads these values rather than
    // its defaults.
    WriteFileAtomic(folder.filePath("ravell.ini"), kFullIni);
    OptionsFixture f(folder.path());

    QCOMPARE(f.Get<QComboBox>("TargetCombo")->currentData().toString(), QString("Combine"));
    QVERIFY(f.Get<QCheckBox>("HideSplashCheck")->isChecked());
    QVERIFY(!f.Get<QCheckBox>("HideToTrayCheck")->isChecked());
    QVERIFY(f.Get<QCheckBox>("LoadNotesToDoCheck")->isChecked());
    QVERIFY(f.Get<QCheckBox>("AutoSaveCheck")->isChecked());
    QCOMPARE(f.Get<QTimeEdit>("AutoSaveIntervalEdit")->time(), QTime(0, 10, 0));
    QVERIFY(f.Get<QCheckBox>("IdleDetectionCheck")->isChecked());
    QCOMPARE(f.Get<QTimeEdit>("IdleTimeEdit")->time(), QTime(0, 7, 0));
    QVERIFY(f.Get<QCheckBox>("SleepDetectionCheck")->isChecked());
    QVERIFY(!f.Get<QCheckBox>("RemindNoTaskCheck")->isChecked());
    // "RemindNoTask=" has no value, which shows as an unchecked box whose time field is disabled.
    QVERIFY(!f.Get<QTimeEdit>("RemindNoTaskEdit")->isEnabled());
    QVERIFY(f.Get<QCheckBox>("RemindLongTaskCheck")->isChecked());
    QCOMPARE(f.Get<QTimeEdit>("RemindLongTaskEdit")->time(), QTime(1, 30, 0));
    QCOMPARE(f.Get<QLineEdit>("ServerEdit")->text(), QString("Local"));
    QCOMPARE(f.Get<QLineEdit>("DataBaseEdit")->text(), QString("/data/rvlog.nsf"));
    QCOMPARE(f.Get<QLineEdit>("PasswordEdit")->text(), QString("secret"));
    QVERIFY(f.Get<QLineEdit>("PasswordEdit")->isEnabled());
    // Loading unscrambles the stored password exactly once and must not scramble anything.
    QCOMPARE(g_log.unscrambles, 1);

    auto* target = f.Get<QComboBox>("TargetCombo");
    target->setCurrentIndex(target->findData(QString("Notes")));
    f.Get<QCheckBox>("HideSplashCheck")->setChecked(false);
    f.Get<QCheckBox>("HideToTrayCheck")->setChecked(true);
    // This time is written back as "1:05:30": the hours carry no leading zero, while minutes and
    // seconds have two digits.
    f.Get<QTimeEdit>("AutoSaveIntervalEdit")->setTime(QTime(1, 5, 30));
    f.Get<QCheckBox>("SleepDetectionCheck")->setChecked(false);
    f.Get<QCheckBox>("RemindNoTaskCheck")->setChecked(true);
    f.Get<QTimeEdit>("RemindNoTaskEdit")->setTime(QTime(0, 20, 0));
    // An unchecked reminder is stored as an empty value, the same form that was read for
    // RemindNoTask.
    f.Get<QCheckBox>("RemindLongTaskCheck")->setChecked(false);
    f.Get<QLineEdit>("ServerEdit")->setText("srv/Acme");
    f.Get<QLineEdit>("DataBaseEdit")->setText("/data/büro.nsf");
    f.Get<QLineEdit>("PasswordEdit")->setText(QString::fromUtf8("nëw pass"));
    ClickOk(&f.dialog);

    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    // OK scrambles the new password once, so the file holds "S(nëw pass)". The [GUI] section,
    // which the dialog does not edit, must come through unchanged.
    QCOMPARE(g_log.scrambles, 1);
    QCOMPARE(ReadBytes(folder.filePath("ravell.ini")),
             QByteArray("[Storage]\r\nTarget=Notes\r\n"
                        "[Startup]\r\nHideSplash=No\r\nHideToTray=Yes\r\nLoadNotesToDo=Yes\r\n"
                        "[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=1:05:30\r\n"
                        "IdleDetection=Yes\r\nIdleTime=0:07:00\r\nSleepDetection=No\r\n"
                        "RemindNoTask=0:20:00\r\nRemindLongTask=\r\n"
                        "[Notes]\r\nServer=srv/Acme\r\nDataBase=/data/büro.nsf\r\n"
                        "Password=S(nëw pass)\r\n"
                        "[GUI]\r\nWindowTop=10\r\n"));
  }

  // Without both call-backs the password can be neither shown nor stored:
  // the field is disabled and the stored text survives OK untouched.
  void OptionsKeepPasswordWithoutCallbacks_data() {
    // Each row drops one or both call-backs. The remaining one must also go unused, as the last
    // check shows.
    QTest::addColumn<bool>("with_unscramble");
    QTest::addColumn<bool>("with_scramble");
    QTest::newRow("no unscramble") << false << true;
    QTest::newRow("no scramble") << true << false;
    QTest::newRow("neither") << false << false;
  }
  void OptionsKeepPasswordWithoutCallbacks() {
    QFETCH(bool, with_unscramble);
    QFETCH(bool, with_scramble);
    QTemporaryDir folder;
    WriteFileAtomic(folder.filePath("ravell.ini"), kFullIni);
    OptionsFixture f(folder.path(), false, with_unscramble ? TestUnscramble : nullptr,
                     with_scramble ? TestScramble : nullptr);

    QVERIFY(!f.Get<QLineEdit>("PasswordEdit")->isEnabled());
    QVERIFY(f.Get<QLineEdit>("PasswordEdit")->text().isEmpty());
    ClickOk(&f.dialog);

    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    // The whole file comes back byte for byte, including "Password=S(secret)", even though the
    // field was empty and disabled.
    QCOMPARE(ReadBytes(folder.filePath("ravell.ini")), kFullIni);
    QCOMPARE(g_log.unscrambles + g_log.scrambles, 0);
  }

  void OptionsFirstSetUpHeadingAndDefaults_data() {
    QTest::addColumn<bool>("setup_mode");
    QTest::addColumn<QString>("title");
    // The heading text is the same in both rows; only its visibility and the window title depend
    // on the mode.
    QTest::newRow("setup mode") << true << "Ravell set-up";
    QTest::newRow("options") << false << "Ravell options";
  }
  void OptionsFirstSetUpHeadingAndDefaults() {
    QFETCH(bool, setup_mode);
    QFETCH(QString, title);
    QTemporaryDir folder;  // no ravell.ini yet, as at a first start
    OptionsFixture f(folder.path(), setup_mode);

    auto* heading = f.Get<QLabel>("SetupHeading");
    // The label holds its text in both modes but is shown only in set-up mode.
    QCOMPARE(heading->isVisible(), setup_mode);
    QVERIFY(heading->text().contains("First set-up of Ravell"));
    QCOMPARE(f.dialog.windowTitle(), title);
    ClickOk(&f.dialog);

    // With no file to read, OK writes the defaults: Target=Log, a 0:05:00 auto-save interval and a
    // 0:10:00 idle time. No [GUI] section is written, because none was read.
    QCOMPARE(ReadBytes(folder.filePath("ravell.ini")),
             QByteArray("[Storage]\r\nTarget=Log\r\n"
                        "[Startup]\r\nHideSplash=No\r\nHideToTray=No\r\nLoadNotesToDo=No\r\n"
                        "[Options]\r\nAutoSave=No\r\nAutoSaveInterval=0:05:00\r\n"
                        "IdleDetection=No\r\nIdleTime=0:10:00\r\nSleepDetection=No\r\n"
                        "RemindNoTask=\r\nRemindLongTask=\r\n"
                        "[Notes]\r\nServer=\r\nDataBase=\r\nPassword=\r\n"));
  }

  // Refused values keep the dialog open, say why and write nothing.
  void OptionsRefuseWhatCannotBeStored_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("auto_save");
    QTest::addColumn<QTime>("interval");
    QTest::addColumn<QString>("refusal");  // empty: accepted
    const QTime five(0, 5, 0);
    const QTime zero(0, 0, 0);
    // This row and the next pin the limit: 577 single-byte characters pass and 578 are refused.
    QTest::newRow("577 characters") << QString(577, 'a') << true << five << "";
    QTest::newRow("578 characters") << QString(578, 'a') << true << five << "too long";
    // The tracker scrambles the 8-bit bytes: 289 characters make 578 bytes.
    QTest::newRow("289 two-byte characters")
        << QString(289, QChar(0xE9)) << true << five << "too long";
    // A zero interval is refused only while auto save is on. The next row stores it unchanged.
    QTest::newRow("zero interval with auto save") << "pw" << true << zero << "interval";
    QTest::newRow("zero interval, auto save off") << "pw" << false << zero << "";
  }
  void OptionsRefuseWhatCannotBeStored() {
    QFETCH(QString, password);
    QFETCH(bool, auto_save);
    QFETCH(QTime, interval);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    const QString path = folder.filePath("ravell.ini");
    WriteFileAtomic(path, kFullIni);
    OptionsFixture f(folder.path());

    f.Get<QLineEdit>("PasswordEdit")->setText(password);
    f.Get<QCheckBox>("AutoSaveCheck")->setChecked(auto_save);
    f.Get<QTimeEdit>("AutoSaveIntervalEdit")->setTime(interval);
    ClickOk(&f.dialog);

    if (refusal.isEmpty()) {
      QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
      // The stored text is the password's local 8-bit form wrapped by TestScramble.
      QVERIFY(ReadBytes(path).contains("Password=S(" + password.toLocal8Bit() + ")\r\n"));
    } else {
      // A refusal gives exactly one message, leaves the dialog open, calls no scramble and leaves
      // the file byte for byte as it was.
      QCOMPARE(f.errors.size(), 1);
      QVERIFY2(f.errors[0].contains(refusal), qPrintable(f.errors[0]));
      QVERIFY(f.StillOpen());
      QCOMPARE(g_log.scrambles, 0);
      QCOMPARE(ReadBytes(path), kFullIni);
    }
  }

  // A switched-on time of zero is refused with the focus on it; Enter in
  // a time field presses OK.
  void OptionsAwayTimes_data() {
    // The check box switches its time field on, and the refusal text must name that setting.
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("time away") << QByteArray("IdleDetectionCheck") << QByteArray("IdleTimeEdit")
                               << "time away";
    QTest::newRow("no task") << QByteArray("RemindNoTaskCheck") << QByteArray("RemindNoTaskEdit")
                             << "no task runs";
    QTest::newRow("long task") << QByteArray("RemindLongTaskCheck")
                               << QByteArray("RemindLongTaskEdit") << "long-running";
  }
  void OptionsAwayTimes() {
    QFETCH(QByteArray, check);
    QFETCH(QByteArray, edit);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    const QString path = folder.filePath("ravell.ini");
    WriteFileAtomic(path, kFullIni);
    OptionsFixture f(folder.path());
    auto* time = f.Get<QTimeEdit>(edit.constData());
    f.Get<QCheckBox>(check.constData())->setChecked(true);
    time->setTime(QTime(0, 0, 0));
    // The dialog must be the active window before the focus and the Return key reach the time
    // field; otherwise the key event goes nowhere.
    QApplication::setActiveWindow(&f.dialog);
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    time->setFocus();
    // The key goes to the focused time field, not to the OK button. This checks that Enter there
    // triggers the same checks as OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY2(f.errors[0].contains(refusal), qPrintable(f.errors[0]));
    QVERIFY(f.StillOpen());
    // After the refusal the focus is on the zero time field, so the user can correct it at once.
    QCOMPARE(QApplication::focusWidget(), time);
    QCOMPARE(ReadBytes(path), kFullIni);

    // Thirty seconds is not zero, so the same Enter is now accepted and the dialog writes the
    // file.
    time->setTime(QTime(0, 0, 30));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    // IdleDetection is the one setting whose time is stored under another key, IdleTime, which the
    // condition below handles.
    const QByteArray key = check.chopped(5);  // the key is the check box's name less "Check"
    QVERIFY2(ReadBytes(path).contains(key == "IdleDetection" ? "IdleTime=0:00:30\r\n"
                                                             : key + "=0:00:30\r\n"),
             ReadBytes(path).constData());
  }

  // Both edits, including a password that would need scrambling, must be discarded by Cancel.
  void OptionsCancelWritesNothing() {
    QTemporaryDir folder;
    const QString path = folder.filePath("ravell.ini");
    WriteFileAtomic(path, kFullIni);
    OptionsFixture f(folder.path());
    f.Get<QLineEdit>("ServerEdit")->setText("other");
    f.Get<QLineEdit>("PasswordEdit")->setText("other");

    // The Cancel path must not scramble or write anything, and it must close the dialog with the
    // Rejected result.
    Child<QDialogButtonBox>(&f.dialog, "ButtonBox")->button(QDialogButtonBox::Cancel)->click();

    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(g_log.scrambles, 0);
    QCOMPARE(ReadBytes(path), kFullIni);
  }

  // A file that cannot be read or written is reported with its name and the
  // dialog stays open, so the user's input is not lost.
  void OptionsReportFileErrors_data() {
    QTest::addColumn<bool>("ini_is_folder");
    QTest::newRow("folder missing") << false;
    QTest::newRow("ravell.ini unreadable") << true;
  }
  void OptionsReportFileErrors() {
    QFETCH(bool, ini_is_folder);
    QTemporaryDir root;
    // This subfolder is never created, so ravell.ini can be neither read nor written there.
    QString folder = root.filePath("missing");
    if (ini_is_folder) {
      folder = root.path();
      // A directory named ravell.ini exists but cannot be opened as a file, which covers the
      // unreadable case.
      QVERIFY(QDir(folder).mkdir("ravell.ini"));
    }
    OptionsFixture f(folder);
    ClickOk(&f.dialog);

    QCOMPARE(f.errors.size(), 1);
    // The message must name the file, and the dialog stays open so the entered values survive.
    QVERIFY2(f.errors[0].contains("ravell.ini"), qPrintable(f.errors[0]));
    QVERIFY(f.StillOpen());
  }

  // Each button ends exec() with its own code from 1 to 4, and closing the window gives 0.
  void AlarmButtonsReturnTheirAction_data() {
    QTest::addColumn<QString>("button");  // empty: the window is closed
    QTest::addColumn<int>("result");
    QTest::newRow("extend") << "ExtendButton" << 1;
    QTest::newRow("set plan") << "SetPlanButton" << 2;
    QTest::newRow("stop") << "StopTaskButton" << 3;
    QTest::newRow("show") << "ShowRavellButton" << 4;
    QTest::newRow("closed") << "" << 0;
  }
  void AlarmButtonsReturnTheirAction() {
    QFETCH(QString, button);
    QFETCH(int, result);
    AlarmDialog dialog("Planned time 1:00:00 for", "Write report", "Acme");
    // A zero-time single shot first runs once exec() has started its event loop, so the click or
    // close ends that loop.
    QTimer::singleShot(0, &dialog, [&] {
      if (button.isEmpty()) {
        dialog.close();
      } else {
        dialog.findChild<QPushButton*>(button)->click();
      }
    });
    QCOMPARE(dialog.exec(), result);
  }

  // What the tracker relies on: the five names resolve in the library file,
  // texts arrive as 8-bit strings, options edit ravell.ini in the current
  // directory, and the library unloads cleanly afterwards.
  void ExportsWorkThroughTheLoadedLibrary() {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL keeps
    // the library's symbols out of the global scope, as a separate loader would.
    void* library = dlopen(RVGUI_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    auto show_splash = reinterpret_cast<RvShowSplashFn>(dlsym(library, "ShowSplash"));
    auto close_splash = reinterpret_cast<RvCloseSplashFn>(dlsym(library, "CloseSplash"));
    auto show_about = reinterpret_cast<RvShowAboutFn>(dlsym(library, "ShowAbout"));
    auto show_options = reinterpret_cast<RvShowOptionsFn>(dlsym(library, "ShowOptions"));
    auto show_alarm = reinterpret_cast<RvShowAlarmFn>(dlsym(library, "ShowAlarm"));
    // All five exports must be found by these exact unmangled names.
    QVERIFY(show_splash && close_splash && show_about && show_options && show_alarm);

    // The splash does not block: the call returns and leaves a visible top-level widget.
    show_splash(nullptr);
    QWidget* splash = FindTopLevel("SplashScreen");
    QVERIFY(splash && splash->isVisible());
    QVERIFY(Child<QLabel>(splash, "VersionLabel")->text().contains(FullVersionText()));
    close_splash();
    // The splash must be gone from the top-level list, not merely hidden, because topLevelWidgets
    // also lists hidden widgets.
    QVERIFY(!FindTopLevel("SplashScreen"));

    QString about_version;
    // The step is queued before the blocking call so that it runs inside that call's modal loop
    // and ends it.
    WhenModal([&](QWidget* dialog) {
      about_version = Child<QLabel>(dialog, "VersionLabel")->text();
      dialog->close();
    });
    show_about(nullptr);
    QCOMPARE(about_version, "Version " + FullVersionText());

    QStringList alarm_texts;
    WhenModal([&](QWidget* dialog) {
      for (const char* name : {"MessageLabel", "TaskLabel", "ProjectLabel"}) {
        alarm_texts << Child<QLabel>(dialog, name)->text();
      }
      Child<QPushButton>(dialog, "StopTaskButton")->click();
    });
    // The alarm export returns the same code as AlarmDialog for the Stop button, 3. The literals
    // are this file's UTF-8 bytes, and the labels must show them decoded to the same text.
    QCOMPARE(show_alarm(nullptr, "Planned time 1:00:00 for", "Büro räumen", "Umzug"), 3);
    QCOMPARE(alarm_texts, QStringList({"Planned time 1:00:00 for", QString::fromUtf8("Büro räumen"),
                                       QString::fromUtf8("Umzug")}));

    QTemporaryDir folder;
    // ShowOptions edits ravell.ini in the current directory. The directory is restored before any
    // comparison, because a failing QCOMPARE returns from the function and would otherwise leave
    // it changed.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    WhenModal([&](QWidget* dialog) {
      Child<QLineEdit>(dialog, "PasswordEdit")->setText("pw");
      ClickOk(dialog);
    });
    // OK makes the export return 1; closing the window makes it return 0.
    const int options_result = show_options(nullptr, 1, TestUnscramble, TestScramble);
    WhenModal([&](QWidget* dialog) { dialog->close(); });
    const int cancelled_result = show_options(nullptr, 0, TestUnscramble, TestScramble);
    QDir::setCurrent(previous);
    QCOMPARE(options_result, 1);
    QCOMPARE(cancelled_result, 0);
    // The password typed through the export is stored wrapped by the TestScramble that was passed
    // in.
    QVERIFY(ReadBytes(folder.filePath("ravell.ini")).contains("Password=S(pw)\r\n"));

    // Handles pending events while the library's code is still loaded.
    QCoreApplication::processEvents();
    // dlclose returns 0 on success.
    QCOMPARE(dlclose(library), 0);
    // RTLD_NOLOAD only returns a handle if the library is still resident. A null result therefore
    // proves the close really unloaded it.
    QVERIFY2(!dlopen(RVGUI_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), "library stayed loaded");
    // Events still queued after unloading are handled here, inside this test function, before the
    // test ends.
    QCoreApplication::processEvents();
  }

 private:
  // A linear search by objectName over the application's top-level widgets, returning null when
  // none matches.
  static QWidget* FindTopLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QLatin1String(name)) return widget;
    }
    return nullptr;
  }

  // Runs `step` on the modal dialog once its exec() loop is running; gives
  // up after a while so a dialog that never shows fails instead of hanging.
  static void WhenModal(std::function<void(QWidget*)> step, int tries = 200) {
    // Only the first call, with the default 200, waits 0 ms; each retry waits 10 ms, so the wait
    // is about two seconds in all. The step is copied into the timer's lambda, so it outlives the
    // caller's frame. When the tries run out, the step never runs and the caller's next check
    // fails.
    QTimer::singleShot(tries == 200 ? 0 : 10, qApp, [step, tries] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        step(dialog);
      } else if (tries > 0) {
        WhenModal(step, tries - 1);
      }
    });
  }
};

}  // namespace ravell

// QTEST_MAIN creates the QApplication the widgets need. The .moc include is required because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ravell::RvGuiTest)
#include "rvgui_test.moc"
