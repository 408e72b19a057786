/*
 * Turns ravellctl's command-line bytes into a CtlCommand, then runs it against a tracker's control
 * service on the D-Bus session bus and maps the reply to a CtlExit status. ParseCtlArguments reads
 * in two phases: before the verb only --folder is accepted, and after it come options and
 * positional names, which are then checked against the verb. RunCtl picks the service, makes one
 * or two calls and, for status and list, formats the Status() map through StatusLine, StatusJson
 * or ListLines. Names stay the bytes given all the way through; only JsonString decodes them.
 */
#include "ctl.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <cstdio>

#include "common/controlbus.h"
#include "common/textcodec.h"

namespace ravell {
namespace {

using Verb = CtlCommand::Verb;

// Pairs each word accepted on the command line with its verb; several words ("help", "--help",
// "-h") give the same verb.
struct VerbName {
  const char* name;
  Verb verb;
};
// Compared byte for byte against the first argument that is not --folder; the names are distinct,
// so at most one entry matches.
constexpr VerbName kVerbs[] = {
    {"start", Verb::kStart},   {"pause", Verb::kPause},   {"resume", Verb::kResume},
    {"stop", Verb::kStop},     {"toggle", Verb::kToggle}, {"switch", Verb::kSwitch},
    {"status", Verb::kStatus}, {"list", Verb::kList},     {"help", Verb::kHelp},
    {"--help", Verb::kHelp},   {"-h", Verb::kHelp},
};

// Tells "switch 3" (an item number) from "switch name". Empty text counts as not all digits, and
// so do "+3" and "-1", which are therefore taken as names.
bool AllDigits(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Writes raw bytes rather than formatted text, so names that are not UTF-8 reach the output
// unchanged; the flush keeps stdout and stderr lines in the order they were written.
void Print(FILE* to, const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
  std::fflush(to);
}

QByteArray Bytes(const QVariantMap& map, const char* key) {
  return map.value(QLatin1String(key)).toByteArray();
}

QByteArray JsonString(const QByteArray& name) {
  // Encoded once at the end, so a character of two UTF-16 units stays whole.
  QString out = QStringLiteral("\"");
  const QString text = FromFileText(name);
  const auto escaped = [](char16_t c) {
    return QStringLiteral("\\u") + QString::number(c, 16).rightJustified(4, u'0');
  };
  // from is the start of the next run of ordinary characters; NextRawByte gives the index of the
  // next held raw byte at or after it, or a negative value when there is none.
  for (qsizetype from = 0;;) {
    const qsizetype raw = NextRawByte(text, from);
    const qsizetype end = raw < 0 ? text.size() : raw;
    for (qsizetype i = from; i < end; ++i) {
      const char16_t c = text[i].unicode();
      if (c == u'"' || c == u'\\') {
        out += u'\\';
        out += c;
      } else if (c < 0x20) {
        out += escaped(c);
      } else {
        out += c;
      }
    }
    if (raw < 0) break;
    out += escaped(text[raw].unicode());
    from = raw + 1;
  }
  out += u'"';
  return out.toUtf8();
}

// The "tasks" entry may still be a QDBusArgument after demarshalling, and qdbus_cast then needs
// the metatype that RunCtl registers. Otherwise the list is read directly, and a missing entry
// gives an empty list.
QList<QVariantMap> Tasks(const QVariantMap& status) {
  const QVariant tasks = status.value(QStringLiteral("tasks"));
  if (tasks.canConvert<QDBusArgument>()) {
    return qdbus_cast<QList<QVariantMap>>(tasks.value<QDBusArgument>());
  }
  return tasks.value<QList<QVariantMap>>();
}

}  // namespace

QByteArray CtlUsage() {
  return "Usage: ravellctl [--folder DIR] COMMAND\n"
         "Commands of the running Ravell tracker:\n"
         "  start [TASK] [--project P]   start a task, as Start new does\n"
         "  pause                        pause the running task\n"
         "  resume [--skip | --cancel | --task T --project P]\n"
         "                               end the pause: drop it (default), count it as\n"
         "                               work, or make it a record of task T of P\n"
         "  stop                         stop the running or paused task\n"
         "  toggle                       pause, or resume with --skip\n"
         "  switch N | TASK [--project P]  start item N (1 first) or the task of that\n"
         "                               name from the task list (--task T for a\n"
         "                               task named by digits)\n"
         "  status [--json]              one line: Task (Project) H:MM:SS\n"
         "  list                         the task list: number, task, time, earnings\n"
         "--folder DIR: the tracker of that program folder; without it the one of\n"
         "ravellctl's folder, else the first tracker started.\n"
         "Names are passed as the bytes given. Exit status: 0 done, 1 refused\n"
         "(nothing done), 2 wrong command line, 3 no tracker runs, 4 the tracker\n"
         "reported an error.\n";
}

// problem must point to a QString. Each option may repeat; the last value wins. After the loop,
// options that do not go with the verb are refused, and then the positional names are checked per
// verb.
std::optional<CtlCommand> ParseCtlArguments(const QByteArrayList& arguments, QString* problem) {
  CtlCommand command;
  QByteArrayList positional;
  bool has_verb = false, has_task = false, has_project = false, skip = false, cancel = false;
  const auto fail = [problem](const QString& text) {
    *problem = text;
    return std::nullopt;
  };
  // Kept only for the "takes no names" message.
  const char* verb_name = "";
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    QByteArray argument = arguments[i];
    // "--name=value" and "--name value" alike.
    QByteArray value;
    bool has_value = false;
    // Only long options are split, at the first '=': "--project=a=b" gives the value "a=b", while
    // a positional "x=y" stays whole.
    if (argument.startsWith("--") && argument.contains('=')) {
      const qsizetype at = argument.indexOf('=');
      value = argument.mid(at + 1);
      argument = argument.left(at);
      has_value = true;
    }
    // Uses the "=value" part if there was one; otherwise it consumes the next argument whatever it
    // is, so "--project --json" sets the project to "--json". It fails only at the end of the
    // list.
    const auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= arguments.size()) return false;
      value = arguments[++i];
      return true;
    };
    if (!has_verb) {
      if (argument == "--folder") {
        if (!take_value()) return fail(QStringLiteral("--folder needs a folder"));
        command.folder = value;
        continue;
      }
      for (const VerbName& verb : kVerbs) {
        if (argument == verb.name) {
          command.verb = verb.verb;
          verb_name = verb.name;
          has_verb = true;
        }
      }
      if (!has_verb) {
        return fail(
            QStringLiteral("unknown command \"%1\"").arg(ShownText(FromFileText(argument))));
      }
      continue;
    }
    if (argument == "--folder") {
      if (!take_value()) return fail(QStringLiteral("--folder needs a folder"));
      command.folder = value;
    } else if (argument == "--project") {
      if (!take_value()) return fail(QStringLiteral("--project needs a project"));
      command.project = value;
      has_project = true;
    } else if (argument == "--task") {
      if (!take_value()) return fail(QStringLiteral("--task needs a task"));
      command.task = value;
      has_task = true;
    } else if (argument == "--json" && !has_value) {
      command.json = true;
    } else if (argument == "--skip" && !has_value) {
      skip = true;
    } else if (argument == "--cancel" && !has_value) {
      cancel = true;
    } else if (argument == "--") {
      positional << arguments.mid(i + 1);
      break;
    } else if (argument.startsWith("--")) {
      return fail(QStringLiteral("unknown option %1").arg(ShownText(FromFileText(argument))));
    } else {
      // Only a "--" prefix marks an option, so "-h" after a verb is a name: "status -h" fails with
      // "status takes no names".
      positional << argument;
    }
  }
  if (!has_verb) return fail(QStringLiteral("no command given"));

  const Verb verb = command.verb;
  const bool takes_names = verb == Verb::kStart || verb == Verb::kResume || verb == Verb::kSwitch;
  if (has_project && !takes_names)
    return fail(QStringLiteral("--project goes with start, resume or switch"));
  if (has_task && verb != Verb::kResume && verb != Verb::kSwitch) {
    return fail(QStringLiteral("--task goes with resume or switch"));
  }
  if (command.json && verb != Verb::kStatus) return fail(QStringLiteral("--json goes with status"));
  if ((skip || cancel) && verb != Verb::kResume) {
    return fail(QStringLiteral("--skip and --cancel go with resume"));
  }
  switch (verb) {
    case Verb::kStart:
      if (positional.size() > 1) return fail(QStringLiteral("start takes one task name"));
      if (!positional.isEmpty()) command.task = positional.first();
      break;
    case Verb::kResume:
      if (!positional.isEmpty()) return fail(QStringLiteral("resume takes only options"));
      // --task and --project together count as one way ("create"). So "--skip --project P" is
      // refused, while "--project P" alone makes a record.
      if (int(skip) + int(cancel) + int(has_task || has_project) > 1) {
        return fail(QStringLiteral("resume ends a pause one way: --skip, --cancel or --task"));
      }
      command.resume = cancel                    ? QStringLiteral("cancel")
                       : has_task || has_project ? QStringLiteral("create")
                                                 : QStringLiteral("skip");
      break;
    case Verb::kSwitch:
      // With --task no positional is allowed; without it, exactly one is required.
      if (has_task ? !positional.isEmpty() : positional.size() != 1) {
        return fail(QStringLiteral("switch takes one number or task name"));
      }
      if (!has_task) {
        // Digits become an item number only without --project. "switch 3 --project P" looks for
        // the task named "3", and "switch 2" gives index 1.
        if (AllDigits(positional.first()) && !has_project) {
          bool ok = false;
          const int number = positional.first().toInt(&ok);
          // toInt fails on overflow, so "99999999999" is refused like "0".
          if (!ok || number < 1) return fail(QStringLiteral("the task list counts from 1"));
          command.index = number - 1;
        } else {
          command.task = positional.first();
        }
      }
      break;
    // pause, stop, toggle, status, list and help take no positional names.
    default:
      if (!positional.isEmpty()) {
        return fail(QStringLiteral("%1 takes no names").arg(QLatin1String(verb_name)));
      }
      break;
  }
  return command;
}

// For example, task "Write", project "Book" and time "0:12:05" give "Write (Book) 0:12:05\n", with
// " paused" appended when paused. A stopped tracker shows only the day's time.
QByteArray StatusLine(const QVariantMap& status) {
  const QString state = status.value(QStringLiteral("state")).toString();
  if (state == QLatin1String("stopped")) {
    return "stopped, today " + status.value(QStringLiteral("day_time")).toString().toUtf8() + '\n';
  }
  QByteArray line = Bytes(status, "task") + " (" + Bytes(status, "project") + ") " +
                    status.value(QStringLiteral("time")).toString().toUtf8();
  if (state == QLatin1String("paused")) line += " paused";
  return line + '\n';
}

// One line with one object. state, time and the earnings are strings re-encoded as UTF-8 before
// quoting, while task and project stay bytes. A missing key gives "".
QByteArray StatusJson(const QVariantMap& status) {
  const auto text = [&](const char* key) {
    return JsonString(status.value(QLatin1String(key)).toString().toUtf8());
  };
  return "{\"state\":" + text("state") + ",\"task\":" + JsonString(Bytes(status, "task")) +
         ",\"project\":" + JsonString(Bytes(status, "project")) + ",\"time\":" + text("time") +
         ",\"earnings\":" + text("earnings") + ",\"day_time\":" + text("day_time") +
         ",\"day_earnings\":" + text("day_earnings") + "}\n";
}

// Numbers items from 1, as "switch N" counts them, with tab-separated columns. The state column is
// added only when the item reports a non-empty state.
QByteArray ListLines(const QVariantMap& status) {
  QByteArray lines;
  int number = 0;
  for (const QVariantMap& item : Tasks(status)) {
    QByteArray line = QByteArray::number(++number) + '\t' + Bytes(item, "task") + " (" +
                      Bytes(item, "project") + ")\t" +
                      item.value(QStringLiteral("time")).toString().toUtf8() + '\t' +
                      item.value(QStringLiteral("earnings")).toString().toUtf8();
    const QByteArray state = item.value(QStringLiteral("state")).toString().toUtf8();
    if (!state.isEmpty()) line += '\t' + state;
    lines += line + '\n';
  }
  return lines;
}

int RunCtl(const CtlCommand& command, const QString& own_folder) {
  // Registered before any call so that qdbus_cast in Tasks can demarshal the task list.
  qDBusRegisterMetaType<QList<QVariantMap>>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    Print(stderr, "ravellctl: no session bus, so no tracker to reach: " +
                      bus.lastError().message().toUtf8() + '\n');
    return kCtlNoTracker;
  }
  QDBusConnectionInterface* names = bus.interface();
  QString service;
  // With --folder only that folder's tracker is tried, with no fallback. decodeName turns the
  // bytes into the folder path as the file system names it.
  if (!command.folder.isEmpty()) {
    service = ControlServiceOf(QFile::decodeName(command.folder));
    if (!names->isServiceRegistered(service)) {
      Print(stderr, "ravellctl: Ravell is not running in " + command.folder + '\n');
      return kCtlNoTracker;
    }
  } else {
    // The tracker beside ravellctl, else the first one started.
    service = ControlServiceOf(own_folder);
    // Falls back to the shared service name when no tracker of ravellctl's own folder is
    // registered.
    if (!names->isServiceRegistered(service)) service = QLatin1String(kControlService);
    if (!names->isServiceRegistered(service)) {
      Print(stderr, "ravellctl: Ravell is not running.\n");
      return kCtlNoTracker;
    }
  }

  QDBusMessage reply;
  // Makes a blocking call and keeps the reply for status_map. It returns 0 (kCtlDone) on success,
  // so "if (const int exit = call(...))" goes on only then. Refused maps to 1, Failed to 4, and
  // any other error name to 3.
  const auto call = [&](const char* method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, QLatin1String(kControlPath),
                                       QLatin1String(kControlInterface), QLatin1String(method));
    message.setArguments(arguments);
    reply = bus.call(message);
    if (reply.type() != QDBusMessage::ErrorMessage) return kCtlDone;
    Print(stderr, "ravellctl: " + reply.errorMessage().toUtf8() + '\n');
    if (reply.errorName() == QLatin1String(kControlRefused)) return kCtlRefused;
    if (reply.errorName() == QLatin1String(kControlFailed)) return kCtlFailed;
    return kCtlNoTracker;  // gone, or not answering
  };
  // Valid only after a successful call("Status"). The a{sv} map may arrive as a QDBusArgument or
  // already converted.
  const auto status_map = [&]() -> QVariantMap {
    const QVariant first = reply.arguments().value(0);
    if (first.canConvert<QDBusArgument>()) {
      return qdbus_cast<QVariantMap>(first.value<QDBusArgument>());
    }
    return first.toMap();
  };

  switch (command.verb) {
    case Verb::kStart:
      return call("Start", {command.task, command.project});
    case Verb::kPause:
      return call("Pause");
    case Verb::kResume:
      return call("ResolvePause", {command.resume, command.task, command.project});
    case Verb::kStop:
      return call("Stop");
    case Verb::kToggle: {
      // Reads the state first, because the control interface is asked either to resolve the pause
      // or to pause.
      if (const int exit = call("Status")) return exit;
      const QString state = status_map().value(QStringLiteral("state")).toString();
      if (state == QLatin1String("paused")) {
        // The same call a plain "resume" makes: skip, with empty names.
        return call("ResolvePause", {QStringLiteral("skip"), QByteArray(), QByteArray()});
      }
      // Stopped: Pause says that nothing runs.
      return call("Pause");
    }
    case Verb::kSwitch:
      // index is 0-based, set by the parser only for a numeric switch; otherwise it stays -1 and
      // the names are sent.
      if (command.index >= 0) return call("Switch", {command.index});
      return call("SwitchTo", {command.task, command.project});
    case Verb::kStatus:
    case Verb::kList: {
      if (const int exit = call("Status")) return exit;
      const QVariantMap map = status_map();
      Print(stdout, command.verb == Verb::kList ? ListLines(map)
                    : command.json              ? StatusJson(map)
                                                : StatusLine(map));
      return kCtlDone;
    }
    case Verb::kHelp:
      // main handles help itself; this path still prints the usage when RunCtl is given kHelp.
      break;
  }
  Print(stdout, CtlUsage());
  return kCtlDone;
}

}  // namespace ravell
