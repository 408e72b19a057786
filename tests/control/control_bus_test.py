"""The real tracker's control interface on a private session bus: ravellctl's
commands and exit statuses, names that are not UTF-8, refusals while paused,
the StateChanged signal, and two trackers of two program folders side by
side. Run by ctest inside dbus-run-session, offscreen."""

import datetime
import faulthandler
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30
CAFE = b"Caf\xe9"  # Latin-1: not UTF-8
SERVICE = "org.ravell.Tracker"
PATH = "/org/ravell/Tracker"


def step(text, began=time.monotonic()):
    print("%6.2f s  %s" % (time.monotonic() - began, text), flush=True)


def wait_for(what, probe):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def program_folder(bin_dir, programs=("ravell", "ravellctl", "librvgui.so", "libnotesbridge.so")):
    folder = tempfile.mkdtemp(prefix="ravell-control-")
    for name in programs:
        shutil.copy2(os.path.join(bin_dir, name), folder)
    with open(os.path.join(folder, "ravell.ini"), "wb") as f:
        f.write(b"[Storage]\r\nTarget=Log\r\n[Startup]\r\nHideSplash=Yes\r\n")
    with open(os.path.join(folder, "projects.lst"), "wb") as f:
        f.write(b"Alpha=12.00\r\n")
    return folder


def service_of(folder):
    key = hashlib.sha256(os.path.realpath(folder).encode()).hexdigest()[:32]
    return SERVICE + ".F" + key


def ctl(folder, *args):
    """ravellctl of that folder; its exit status, output and messages."""
    result = subprocess.run([os.path.join(folder, "ravellctl"), *args], capture_output=True,
                            timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def gdbus(*args):
    return subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True,
                          timeout=TIMEOUT)


def owner(name):
    result = gdbus("-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                   "-m", "org.freedesktop.DBus.GetNameOwner", name)
    return result.stdout.strip() if result.returncode == 0 else None


def day_log(folder):
    day = datetime.date.today()
    path = os.path.join(folder, "Log", str(day.year), str(day.month),
                        "%d_%d_%d.tl" % (day.year, day.month, day.day))
    with open(path, "rb") as f:
        return f.read()


class Tracker:
    def __init__(self, folder):
        self.folder = folder
        self.log = open(os.path.join(folder, "stderr.txt"), "wb")
        self.process = subprocess.Popen([os.path.join(folder, "ravell")], cwd=folder,
                                        stdout=self.log, stderr=self.log)
        wait_for("the tracker of %s on the bus" % folder, lambda: self._alive() and
                 owner(service_of(folder)))

    def _alive(self):
        if self.process.poll() is not None:
            raise AssertionError("the tracker ended with status %d" % self.process.returncode)
        return True

    def end(self):
        # The session's end: the orderly shutdown saves a running task.
        self.process.send_signal(signal.SIGTERM)
        assert self.process.wait(TIMEOUT) == 0


def expect(result, status, output=None, message=None):
    """Checks ravellctl's outcome; T in output stands for any time text."""
    got_status, got_output, got_message = result
    assert got_status == status, (status, result)
    if output is not None:
        output = output.replace(b"T", rb"\d+:\d\d:\d\d")
        assert re.fullmatch(output, got_output), (output, result)
    if message is not None:
        assert message in got_message, (message, result)
    return got_output


def one_tracker(bin_dir):
    a = program_folder(bin_dir)
    tracker = Tracker(a)
    monitor = subprocess.Popen(["gdbus", "monitor", "--session", "--dest", service_of(a)],
                               stdout=subprocess.PIPE, text=True)
    # It has subscribed once it has looked the name up.
    while "is owned by" not in monitor.stdout.readline():
        pass
    step("tracker on the bus")
    expect(ctl(a, "status"), 0, rb"stopped, today 0:00:00\n")

    expect(ctl(a, "start", CAFE, "--project", "Alpha"), 0, b"")
    expect(ctl(a, "status"), 0, rb"Caf\xe9 \(Alpha\) T\n")
    status = json.loads(expect(ctl(a, "status", "--json"), 0))
    assert status["state"] == "running", status
    assert status["task"].encode("utf-8", "surrogateescape") == CAFE, status
    step("started a task named by bytes that are not UTF-8")

    expect(ctl(a, "pause"), 0)
    refused = "No task can be started while a task is paused; resume it first."
    expect(ctl(a, "start", "Other"), 1, b"", refused)
    expect(ctl(a, "switch", "1"), 1, b"", refused)
    expect(ctl(a, "pause"), 1, b"", "paused already")
    call = gdbus("-d", SERVICE, "-o", PATH, "-m", "org.ravell.Tracker.Start",
                 "[byte 0x4f]", "@ay []")
    assert call.returncode != 0 and "org.ravell.Tracker.Error.Refused" in call.stderr, call
    expect(ctl(a, "status"), 0, rb"Caf\xe9 \(Alpha\) T paused\n")
    step("refused to start while paused, over ravellctl and over D-Bus")

    expect(ctl(a, "toggle"), 0)
    expect(ctl(a, "status"), 0, rb"Caf\xe9 \(Alpha\) T\n")
    expect(ctl(a, "start", "Mail"), 0)
    expect(ctl(a, "list"), 0,
           rb"1\tCaf\xe9 \(Alpha\)\tT\t[\d.]*\n2\tMail \(Undefined project\)\tT\t[\d.]*"
           rb"\trunning\n")
    expect(ctl(a, "switch", CAFE), 0)
    expect(ctl(a, "status"), 0, rb"Caf\xe9 \(Alpha\) T\n")
    expect(ctl(a, "switch", "Nothing"), 1, b"", 'no task "Nothing"')
    expect(ctl(a, "toggle"), 0)
    expect(ctl(a, "resume", "--task", "Call", "--project", "Alpha"), 0)
    expect(ctl(a, "stop"), 0)
    expect(ctl(a, "stop"), 1, b"", "No task is running.")
    expect(ctl(a, "toggle"), 1, b"", "No task is running.")
    expect(ctl(a, "resume", "--skip", "--cancel"), 2)
    expect(ctl(a, "frobnicate"), 2)
    step("toggle, switch, resume, stop and their refusals")

    # Every record went through the tracker's own writer, names as bytes.
    records = day_log(a).split(b"\r\n")
    assert records.pop() == b"", records
    line = re.compile(rb"<TaskInstance><Prolog></Prolog><Year>\d+</Year><Month>\d+</Month>"
                      rb"<Day>\d+</Day><TimeStart>[\d:]+</TimeStart><TimeEnd>[\d:]+</TimeEnd>"
                      rb"<TimeDelta>[\d:]+</TimeDelta>\t<Name>([^<]*)</Name>\t<Project>([^<]*)"
                      rb"</Project>\t<TaskId>\d{14}</TaskId>\t<Rate>(\d+)</Rate></TaskInstance>")
    names = [line.fullmatch(r).groups() for r in records]
    # Café until the pause, again after it, Mail, Café, the pause made a
    # record of Call, and Café on until Stop.
    assert names == [(CAFE, b"Alpha", b"1200"), (CAFE, b"Alpha", b"1200"),
                     (b"Mail", b"Undefined project", b"0"),
                     (CAFE, b"Alpha", b"1200"), (b"Call", b"Alpha", b"1200"),
                     (CAFE, b"Alpha", b"1200")], names
    with open(os.path.join(a, "todo.tre"), "rb") as f:
        assert f.read() == b"Alpha\r\n\tCaf\xe9\r\n\tCall\r\n", "the to-do tree"
    step("the day log holds the records, the to-do tree the started tasks")

    monitor.terminate()
    signals = monitor.communicate(timeout=TIMEOUT)[0]
    states = re.findall(r"StateChanged \('(\w+)'", signals)
    assert states[:3] == ["running", "paused", "running"], signals
    step("StateChanged told of each change")
    return a, tracker


def two_trackers(bin_dir, a, tracker_a):
    b = program_folder(bin_dir)
    tracker_b = Tracker(b)
    # The first tracker keeps the well-known name; each has its folder's.
    assert owner(SERVICE) == owner(service_of(a)) != owner(service_of(b))
    expect(ctl(b, "start", "InB"), 0)
    expect(ctl(a, "status"), 0, rb"stopped, today T\n")
    expect(ctl(a, "--folder", b, "status"), 0, rb"InB \(Undefined project\) T\n")
    step("two trackers, each reached by its folder")

    # A ravellctl without a tracker beside it reaches the first one started;
    # when it ends, the next one takes the well-known name.
    elsewhere = program_folder(bin_dir, programs=("ravellctl",))
    expect(ctl(elsewhere, "status"), 0, rb"stopped, today .*\n")
    tracker_a.end()
    wait_for("the well-known name passing on", lambda: owner(SERVICE) == owner(service_of(b)))
    expect(ctl(elsewhere, "status"), 0, rb"InB \(Undefined project\) T\n")
    expect(ctl(elsewhere, "--folder", a, "status"), 3, b"", "not running in")
    tracker_b.end()
    assert b"<Name>InB</Name>" in day_log(b), "the running task saved at the end"
    expect(ctl(elsewhere, "status"), 3, b"", "Ravell is not running.")
    step("the well-known name passed on; no tracker left: status 3")


def main():
    faulthandler.dump_traceback_later(100, exit=True, file=sys.stdout)
    runtime = tempfile.mkdtemp(prefix="ravell-runtime-")
    os.environ.update(XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen")
    bin_dir = os.path.abspath(sys.argv[1])
    a, tracker = one_tracker(bin_dir)
    two_trackers(bin_dir, a, tracker)


if __name__ == "__main__":
    main()
