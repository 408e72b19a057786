"""The user's install in a temporary home: ./setup.sh --install and --run put
the programs into the program folder outside the repository and start the
installed tracker, which records a task there; installing again upgrades the
programs and leaves every data file as it was; --uninstall removes the
programs and keeps the data. Run by tests/install/run.sh."""

import datetime
import faulthandler
import hashlib
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import desktop as d  # noqa: E402

TASK, PROJECT = "Install check", "Alpha"
PROGRAM_FILES = ["ravell", "rvreporter", "ravellctl", "librvgui.so", "libnotesbridge.so",
                 "Help/ravell.html"]
# What a user already has in the folder; none of it is the install's.
SEEDED = {
    "projects.lst": b"Alpha=12.50\r\n",
    "todo.tre": b"Alpha\r\n\tInstall check\r\n",
    "Log/2020/1/2020_1_6.tl": b"<TaskInstance><Name>Old day</Name></TaskInstance>\r\n",
    "ravtotal.xml": b"<kept/>",
    "ravtotal.snapshot": b"kept",
    "report.rvr": b"{}",
    "report.txt": b"kept\r\n",
    "report.ics": b"BEGIN:VCALENDAR\r\n",
    "rvlog.nsf": b"kept",
    "ravell.recovery.damaged": b"kept",
}


def step(text, began=time.monotonic()):
    print("%6.2f s  %s" % (time.monotonic() - began, text), flush=True)


def setup(*args):
    result = subprocess.run([os.path.join(REPO, "setup.sh"), *args], cwd=REPO,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def install(*args):
    status, output = setup("--install", *args)
    assert status == 0, output
    return output


def data_files(folder):
    """Every file in the program folder that the install did not list, with its digest."""
    installed = {".installed-files"}
    if os.path.exists(os.path.join(folder, ".installed-files")):
        with open(os.path.join(folder, ".installed-files")) as f:
            installed |= {os.path.relpath(line.strip(), folder) for line in f if line.strip()}
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if relative in installed or relative.startswith(".") and relative.endswith(".lock"):
                continue
            with open(path, "rb") as f:
                files[relative] = hashlib.sha256(f.read()).hexdigest()
    return files


def today_log(folder):
    day = datetime.date.today()
    return os.path.join(folder, "Log", str(day.year), str(day.month),
                        "%d_%d_%d.tl" % (day.year, day.month, day.day))


def shut_down(tracker, main):
    d.click(d.need(main, "push button", "Shut down"))
    status = tracker.wait_exit()
    assert status == 0, status


def check_mapped_files(pid, folder):
    """The running tracker is the installed one, and nothing of it comes from the build."""
    with open("/proc/%d/maps" % pid) as f:
        files = {line.split()[-1] for line in f if "/" in line}
    assert os.path.join(folder, "ravell") in files, files
    assert not [f for f in files if f.startswith(REPO)], files


class Started:
    """A tracker someone else started: setup.sh --run or a launcher."""

    def __init__(self, process, timeout=d.TIMEOUT):
        self.process = process
        self.app = d.wait_for("application Ravell", self._find, timeout)

    def _find(self):
        if self.process.poll() is not None:
            raise d.DriverError("tracker ended with status %d" % self.process.returncode)
        return d.Program._find_app(self, "Ravell")

    window = d.Program.window
    gone = d.Program.gone
    describe_windows = d.Program.describe_windows
    wait_exit = d.Program.wait_exit
    kill = d.Program.kill


def main():
    faulthandler.dump_traceback_later(240, exit=True, file=sys.stdout)
    home = tempfile.mkdtemp(prefix="ravell-install-")
    os.environ.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    folder = os.path.join(home, "data", "ravell")
    launchers = os.path.join(home, ".local", "bin")
    a11y = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    d.start_accessibility_bus()
    tracker = None
    try:
        # A first install: no program folder yet.
        output = install()
        step("installed: " + output.strip().splitlines()[-1])
        for name in PROGRAM_FILES + ["rvrtempl.xlsx"]:
            assert os.path.isfile(os.path.join(folder, name)), name
        for program in ("ravell", "rvreporter"):
            assert os.access(os.path.join(launchers, program), os.X_OK), program
            with open(os.path.join(home, "data", "applications", program + ".desktop")) as f:
                entry = f.read()
            assert "Exec=%s/%s\n" % (folder, program) in entry, entry
            assert os.path.isfile(os.path.join(home, "data", "icons", "hicolor", "scalable",
                                               "apps", program + ".svg")), program
        assert os.access(os.path.join(launchers, "ravellctl"), os.X_OK)
        assert list(data_files(folder)) == ["rvrtempl.xlsx"], data_files(folder)

        # The user's files, and a template of their own, stay through an install.
        for name, data in dict(SEEDED, **{"rvrtempl.xlsx": b"my own template"}).items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        seeded = data_files(folder)
        install()
        assert data_files(folder) == seeded, "an install changed a data file"
        step("installed again over %d data files; none changed" % len(seeded))

        # The newcomer's command: install again, then start on day log files.
        tracker = Started(subprocess.Popen([os.path.join(REPO, "setup.sh"), "--run"], cwd=REPO,
                                           env=a11y, stdin=subprocess.DEVNULL), timeout=300)
        main_window = d.wait_for("main window", lambda: tracker.app[0])
        with open(os.path.join(folder, "ravell.ini"), "rb") as f:
            assert b"Target=Log" in f.read()
        check_mapped_files(tracker.process.pid, folder)
        d.click(d.need(main_window, "push button", "Start new"))
        dialog = tracker.window("dialog", "New task")
        d.set_text(d.combo_text_field(d.labelled(dialog, "Project:", "combo box")), PROJECT)
        d.set_text(d.combo_text_field(d.labelled(dialog, "Task:", "combo box")), TASK)
        d.press(d.need(dialog, "push button", "OK"))
        tracker.gone("dialog", "New task")
        time.sleep(1.2)
        shut_down(tracker, main_window)
        tracker = None
        with open(today_log(folder), "rb") as f:
            assert b"<Name>" + TASK.encode() + b"</Name>" in f.read()
        step("setup.sh --run started the installed tracker; it recorded %r" % TASK)

        before = data_files(folder)
        with open(os.path.join(folder, "Help", "ravell.html"), "ab") as f:
            f.write(b"an older guide")
        install()
        assert data_files(folder) == before, "an upgrade changed a data file"
        with open(os.path.join(REPO, "build", "bin", "Help", "ravell.html"), "rb") as new, \
                open(os.path.join(folder, "Help", "ravell.html"), "rb") as installed:
            assert new.read() == installed.read(), "the upgrade did not replace the guide"
        step("upgraded in place; %d data files unchanged" % len(before))

        # The launcher from elsewhere finds the same folder and today's record.
        tracker = Started(subprocess.Popen([os.path.join(launchers, "ravell")], cwd=home, env=a11y))
        main_window = d.wait_for("main window", lambda: tracker.app[0])
        rows = d.wait_for("today's record", lambda: [
            r for r in d.table_rows(d.need(main_window, "table", "Today's log")) if TASK in r])
        # The command-line control reaches the installed tracker of its folder.
        control = subprocess.run([os.path.join(launchers, "ravellctl"), "status"], cwd=home,
                                 capture_output=True, text=True)
        assert control.returncode == 0 and control.stdout.startswith("stopped, today "), control
        status, output = setup("--install")
        assert status != 0 and "shut it down" in output, output
        shut_down(tracker, main_window)
        tracker = None
        step("the launcher's tracker shows %s; an install while it ran was refused" % rows[0])

        before = data_files(folder)
        status, output = setup("--uninstall")
        assert status == 0, output
        assert folder in output, output
        for name in PROGRAM_FILES:
            assert not os.path.exists(os.path.join(folder, name)), name
        for path in (os.path.join(launchers, "ravell"), os.path.join(launchers, "rvreporter"),
                     os.path.join(launchers, "ravellctl"),
                     os.path.join(home, "data", "applications", "ravell.desktop"),
                     os.path.join(home, "data", "icons", "hicolor", "scalable", "apps",
                                  "ravell.svg")):
            assert not os.path.exists(path), path
        assert data_files(folder) == before, "the uninstall changed a data file"
        step("uninstalled: " + " ".join(l for l in output.splitlines() if "kept in" in l))
    finally:
        if tracker:
            tracker.kill()
        if os.environ.get("RAVELL_INSTALL_KEEP"):
            print("home kept:", home)
        else:
            subprocess.run(["rm", "-rf", home])
    step("all steps passed")


if __name__ == "__main__":
    d.run_main(main)
