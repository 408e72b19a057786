"""End-to-end run of the real tracker and reporter in a copy of the program
folder, driven through their windows. Run by run.sh inside its own X server
and session bus."""

import datetime
import faulthandler
import locale
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import desktop as d
from gi.repository import GLib

RECORD = re.compile(r"<TaskInstance>(.*?)</TaskInstance>", re.S)


def field(record, tag):
    m = re.search(r"<%s>(.*?)</%s>" % (tag, tag), record, re.S)
    return m.group(1).strip() if m else None


def seconds(text):
    h, m, s = (int(x) for x in text.split(":"))
    return h * 3600 + m * 60 + s


def day_log(folder, day):
    # Numbers without leading zeros, as both programs name the files.
    return os.path.join(folder, "Log", str(day.year), str(day.month),
                        "%d_%d_%d.tl" % (day.year, day.month, day.day))


def read_records(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    return [{tag: field(r, tag) for tag in ("Name", "Project", "TimeStart", "TimeEnd",
                                             "TimeDelta", "TaskId")}
            for r in RECORD.findall(text)]


def make_program_folder(bin_dir):
    folder = tempfile.mkdtemp(prefix="ravell-e2e-")
    for name in os.listdir(bin_dir):
        source = os.path.join(bin_dir, name)
        if name in ("ravell", "rvreporter") or name.endswith(".so"):
            shutil.copy2(source, folder)
        elif name == "Help":
            shutil.copytree(source, os.path.join(folder, name))
    with open(os.path.join(folder, "ravell.ini"), "wb") as f:
        f.write(b"[Storage]\r\nTarget=Log\r\n")
    return folder


class Steps:
    def __init__(self):
        self.began = time.monotonic()

    def __call__(self, text):
        print("%6.2f s  %s" % (time.monotonic() - self.began, text), flush=True)


def new_task(tracker, main, project, task):
    d.click(d.need(main, "push button", "Start new"))
    dialog = tracker.window("dialog", "New task")
    d.set_text(d.combo_text_field(d.labelled(dialog, "Project:", "combo box")), project)
    d.set_text(d.combo_text_field(d.labelled(dialog, "Task:", "combo box")), task)
    d.press(d.need(dialog, "push button", "OK"))
    tracker.gone("dialog", "New task")


def focus_window(title):
    """Gives the shown window of that title the keyboard focus, as a window
    manager does for a new dialog (Xvfb runs none)."""
    found = d.wait_for("X window %r" % title, lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
        capture_output=True, text=True).stdout.split())
    subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=True)


def new_task_by_keyboard(tracker, main, project, task, key):
    """Start new, a typed task name, then the key in the task box."""
    d.click(d.need(main, "push button", "Start new"))
    dialog = tracker.window("dialog", "New task")
    d.set_text(d.combo_text_field(d.labelled(dialog, "Project:", "combo box")), project)
    focus_window("New task")
    task_box = d.combo_text_field(d.labelled(dialog, "Task:", "combo box"))
    d.wait_for("the focus in the task box",
               lambda: task_box.getState().contains(d.pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "type", "--delay", "20", task], check=True)
    d.wait_for("the typed task", lambda: task_box.queryText().getText(0, -1) == task)
    subprocess.run(["xdotool", "key", key], check=True)
    tracker.gone("dialog", "New task")


def log_names(main):
    return [row for row in d.table_rows(d.need(main, "table", "Today's log"))]


def tracker_day(folder, step):
    today = datetime.date.today()
    tracker = d.Program(folder, "ravell", "Ravell")
    main = d.wait_for("main window", lambda: tracker.app[0])
    step("tracker started")

    new_task(tracker, main, "Alpha", "Report")
    step("started Report under Alpha")
    time.sleep(1.5)
    new_task(tracker, main, "Alpha", "Review")
    step("switched to Review")
    time.sleep(1.5)

    d.click(d.need(main, "check box", "Pause task"))
    step("paused")
    time.sleep(1.2)
    d.click(d.need(main, "check box", "Pause task"))
    pause = tracker.window("dialog", "Create pause task")
    d.press(d.need(pause, "push button", "Skip this time"))
    tracker.gone("dialog", "Create pause task")
    step("pause ended, skipped")
    time.sleep(1.2)

    # Typed as a user does: the task name, then Return (and the keypad's Enter).
    new_task_by_keyboard(tracker, main, "Alpha", "Typed", "Return")
    d.wait_for("Typed running in the log", lambda: any(
        r[1:3] == ["Typed", "Alpha"] and "-" not in r[0] for r in log_names(main)))
    step("Return in the task box started Typed")
    time.sleep(1.2)
    new_task_by_keyboard(tracker, main, "Alpha", "Keypad", "KP_Enter")
    d.wait_for("Keypad running in the log", lambda: any(
        r[1:3] == ["Keypad", "Alpha"] and "-" not in r[0] for r in log_names(main)))
    step("keypad Enter in the task box started Keypad")
    time.sleep(1.2)

    d.click(d.need(main, "push button", "Stop task"))
    step("stopped")
    rows = log_names(main)
    assert any("Report" in r for r in rows) and any("Review" in r for r in rows), rows

    d.click(d.need(main, "push button", "Shut down"))
    status = tracker.wait_exit()
    step("shut down, exit status %d" % status)
    assert status == 0, status

    records = read_records(day_log(folder, today))
    names = [(r["Name"], r["Project"]) for r in records]
    assert ("Report", "Alpha") in names and ("Review", "Alpha") in names, names
    assert ("Typed", "Alpha") in names and ("Keypad", "Alpha") in names, names
    for r in records:
        assert seconds(r["TimeDelta"]) == (seconds(r["TimeEnd"]) - seconds(r["TimeStart"])) % 86400 \
            or abs(seconds(r["TimeDelta"]) - (seconds(r["TimeEnd"]) - seconds(r["TimeStart"]))) <= 1, r
    review = [r for r in records if r["Name"] == "Review"]
    # The skipped pause is not recorded: Review holds about 1.5 s + 1.2 s, not
    # the 1.2 s of the pause as well.
    total = sum(seconds(r["TimeDelta"]) for r in review)
    assert 1 <= total <= 5, review
    for before, after in zip(records, records[1:]):
        assert seconds(before["TimeEnd"]) <= seconds(after["TimeStart"]), (before, after)
    step("day log holds %d records: %s" % (len(records), names))


def tracker_terminated(folder, step):
    """The desktop session ends while a task runs: the running interval is saved."""
    today = datetime.date.today()
    before = len(read_records(day_log(folder, today)))
    tracker = d.Program(folder, "ravell", "Ravell")
    main = d.wait_for("main window", lambda: tracker.app[0])
    new_task(tracker, main, "Beta", "Night shift")
    time.sleep(1.5)
    tracker.process.terminate()
    status = tracker.wait_exit()
    step("SIGTERM while Night shift runs, exit status %d" % status)
    records = read_records(day_log(folder, today))
    assert len(records) == before + 1, records
    last = records[-1]
    assert (last["Name"], last["Project"]) == ("Night shift", "Beta"), last
    assert seconds(last["TimeDelta"]) >= 1, last
    step("the running interval was saved: %s" % last["TimeDelta"])


def tracker_killed(folder, step):
    """SIGKILL while a task runs: the next start offers the interval back."""
    today = datetime.date.today()
    recovery = os.path.join(folder, "ravell.recovery")
    before = read_records(day_log(folder, today))
    tracker = d.Program(folder, "ravell", "Ravell")
    main = d.wait_for("main window", lambda: tracker.app[0])
    new_task(tracker, main, "Gamma", "Killed task")
    d.wait_for("the recovery file", lambda: os.path.exists(recovery))
    with open(recovery, "rb") as f:
        task_id = re.search(rb"^TaskId=(\S+)\r$", f.read(), re.M).group(1).decode()
    tracker.kill()
    step("SIGKILL while Killed task runs")
    assert read_records(day_log(folder, today)) == before, "nothing saved without the question"

    tracker = d.Program(folder, "ravell", "Ravell")

    def question():
        for w in tracker.app:
            if w is not None and showing_text(w, "was not shut down properly"):
                return w
        return None
    d.press(d.need(d.wait_for("the recovery question", question), "push button", "Yes"))

    def kept_row():
        for w in tracker.app:
            log = w is not None and d.find(w, "table", "Today's log")
            if log and any("Killed task" in row for row in d.table_rows(log)):
                return w
        return None
    main = d.wait_for("the kept row in the main window", kept_row)
    assert not os.path.exists(recovery)
    records = read_records(day_log(folder, today))
    kept = [r for r in records if r["TaskId"] == task_id]
    assert len(records) == len(before) + 1 and len(kept) == 1, records
    assert (kept[0]["Name"], kept[0]["Project"]) == ("Killed task", "Gamma"), kept
    d.click(d.need(main, "push button", "Shut down"))
    assert tracker.wait_exit() == 0
    step("answered Yes: the interval is in the day log, %s" % kept[0]["TimeDelta"])


def tracker_away(folder, step):
    """Idle detection on the X server: no input for longer than IdleTime, then
    input; the question comes and "Discard it" cuts the absence out."""
    today = datetime.date.today()
    ini = os.path.join(folder, "ravell.ini")
    with open(ini, "rb") as f:
        kept_ini = f.read()
    with open(ini, "wb") as f:
        f.write(kept_ini + b"[Options]\r\nIdleDetection=Yes\r\nIdleTime=0:00:03\r\n")
    before = len(read_records(day_log(folder, today)))
    try:
        tracker = d.Program(folder, "ravell", "Ravell")
        main = d.wait_for("main window", lambda: tracker.app[0])
        new_task(tracker, main, "Delta", "Desk work")
        # Input through the X server, as a user's; the accessibility calls are not.
        subprocess.run(["xdotool", "mousemove", "200", "200"], check=True)
        left = datetime.datetime.now()
        step("Desk work runs; no input from %s" % left.strftime("%H:%M:%S"))
        time.sleep(5)
        subprocess.run(["xdotool", "mousemove", "300", "300"], check=True)
        back = datetime.datetime.now()
        question = tracker.window("dialog", "Ravell: time away")
        text = [n.name for n in d.walk(question) if d.role(n) == "label"][0]
        assert text.startswith("You were away from ") and "while Desk work (Delta) was running." \
            in text, text
        step("asked: %s" % text)
        d.press(d.need(question, "push button", "Discard it"))
        tracker.gone("dialog", "Ravell: time away")
        time.sleep(1.2)
        d.click(d.need(main, "push button", "Shut down"))
        assert tracker.wait_exit() == 0
    finally:
        with open(ini, "wb") as f:
            f.write(kept_ini)
    records = read_records(day_log(folder, today))[before:]
    assert [(r["Name"], r["Project"]) for r in records] == [("Desk work", "Delta")] * 2, records
    # The first ends where the absence began, the second starts at the return.
    def near(text, moment):
        return abs(seconds(text) - seconds(moment.strftime("%H:%M:%S"))) <= 1
    assert near(records[0]["TimeEnd"], left), (records[0], left)
    assert near(records[1]["TimeStart"], back), (records[1], back)
    step("the day log holds Desk work up to %s and again from %s" % (
        records[0]["TimeEnd"], records[1]["TimeStart"]))


def showing_text(window, text):
    return d.showing(window) and any(
        d.role(n) == "label" and text in (n.name or "") for n in d.walk(window))


def tracker_decimal_comma(folder, step):
    """Started under a locale that writes 12,5: rates still read with a point."""
    today = datetime.date.today()
    with open(os.path.join(folder, "projects.lst"), "ab") as f:
        f.write(b"Delta=12.5\r\n")
    # An hour of Delta recorded by a run that read no rate.
    with open(day_log(folder, today), "ab") as f:
        f.write(("<TaskInstance><Prolog></Prolog><Year>%d</Year><Month>%d</Month><Day>%d</Day>"
                 "<TimeStart>0:00:00</TimeStart><TimeEnd>1:00:00</TimeEnd><TimeDelta>1:00:00</TimeDelta>"
                 "\t<Name>Hour</Name>\t<Project>Delta</Project>\t<TaskId>%04d%02d%02d000099</TaskId>"
                 "\t<Rate>0</Rate></TaskInstance>\r\n"
                 % (today.year, today.month, today.day, today.year, today.month, today.day)).encode())
    german = {"LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}
    try:
        locale.setlocale(locale.LC_NUMERIC, "de_DE.UTF-8")
        locale.setlocale(locale.LC_NUMERIC, "C")
    except locale.Error:
        step("de_DE.UTF-8 is not installed (setup.sh generates it): this step proves little")
    tracker = d.Program(folder, "ravell", "Ravell", env=german)
    try:
        main = d.wait_for("main window", lambda: tracker.app[0])
        task_list = d.need(main, "tree", "Task list")
        hour = d.wait_for("the Hour item", lambda: [
            r for r in d.table_rows(task_list) if r[:2] == ["Hour", "Delta"]])
        assert "12.5" in hour[0] and "12.50" in hour[0], hour
        step("under de_DE the task list shows Hour at rate 12.5 earning 12.50")
        new_task(tracker, main, "Delta", "Comma")
        d.click(d.need(main, "push button", "Stop task"))
        d.click(d.need(main, "push button", "Shut down"))
        status = tracker.wait_exit()
        assert status == 0, status
    finally:
        tracker.kill()
    with open(day_log(folder, today), "rb") as f:
        text = f.read().decode("utf-8", "replace")
    delta = [r for r in RECORD.findall(text) if "<Project>Delta</Project>" in r]
    assert len(delta) == 2 and all("<Rate>1250</Rate>" in r for r in delta), delta
    step("the day log holds both Delta records at <Rate>1250</Rate>")


PAST_DAY_RECORDS = [
    # start, end, delta, task, project, id
    ("9:00:00", "10:30:00", "1:30:00", "Draft", "Gamma", "01"),
    ("11:00:00", "11:15:00", "0:15:00", "Check", "Gamma", "02"),
]


def write_past_day(folder, day):
    """A day the tracker wrote earlier, in its own form."""
    lines = []
    for start, end, delta, task, project, suffix in PAST_DAY_RECORDS:
        lines.append(
            "<TaskInstance><Prolog></Prolog><Year>%d</Year><Month>%d</Month><Day>%d</Day>"
            "<TimeStart>%s</TimeStart><TimeEnd>%s</TimeEnd><TimeDelta>%s</TimeDelta>\t"
            "<Name>%s</Name>\t<Project>%s</Project>\t<TaskId>%04d%02d%02d0000%s</TaskId>\t"
            "<Rate>1250</Rate></TaskInstance>\r\n"
            % (day.year, day.month, day.day, start, end, delta, task, project,
               day.year, day.month, day.day, suffix))
    path = day_log(folder, day)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write("".join(lines).encode("utf-8"))


def calendar_cell(calendar, day, today):
    """The cell of day in the calendar's month page. A month page also shows
    days of the months around it: days up to 14 are taken from the front,
    later days from the back, and a day of the previous month from the front."""
    view = d.wait_for("calendar days", lambda: [
        n for n in d.walk(calendar) if n is not calendar and d.role(n) == "table"][0])
    t = view.queryTable()
    cells = [t.getAccessibleAt(r, c) for r in range(t.nRows) for c in range(t.nColumns)]
    matches = [c for c in cells if c is not None and c.name == str(day.day)]
    from_front = day.month != today.month or day.day <= 14
    return matches[0] if from_front else matches[-1]


def reporter_showing(folder, day, today, name, when):
    """A reporter started on folder, with day's log open and a record named
    name in its grid."""
    reporter = d.Program(folder, "rvreporter", "rvreporter")
    main = reporter.window("frame", "Ravell Reporter")
    calendar = d.need(main, "table", "Calendar of recorded days")
    d.click(calendar_cell(calendar, day, today))
    d.press(d.need(main, "page tab", "View Log"))
    grid = d.need(main, "table", "Log records")
    d.wait_for("%s %s" % (name, when),
               lambda: any(name in row for row in d.table_rows(grid)))
    return reporter


def reporter_edit_and_export(folder, step):
    today = datetime.date.today()
    past = today - datetime.timedelta(days=1)
    write_past_day(folder, past)
    reporter = d.Program(folder, "rvreporter", "rvreporter")
    main = reporter.window("frame", "Ravell Reporter")
    step("reporter started")

    calendar = d.need(main, "table", "Calendar of recorded days")
    d.click(calendar_cell(calendar, past, today))
    d.press(d.need(main, "page tab", "View Log"))
    grid = d.need(main, "table", "Log records")

    def draft_cell():
        # The row's first cell: the task column may lie beyond the grid's
        # visible width.
        t = grid.queryTable()
        for r in range(t.nRows):
            for c in range(t.nColumns):
                cell = t.getAccessibleAt(r, c)
                if cell is not None and cell.name == "Draft":
                    return t.getAccessibleAt(r, 0)
        return None
    cell = d.wait_for("the past day's Draft record in the log grid", draft_cell)
    step("found %s in the log grid" % past.isoformat())

    # Another writer changes the day's other record under the running reporter.
    path = day_log(folder, past)
    with open(path, "rb") as f:
        content = f.read()
    with open(path, "wb") as f:
        f.write(content.replace(b"<Name>Check</Name>", b"<Name>Checked</Name>"))

    d.click(cell, double=True)
    dialog = reporter.window("dialog", "Change record")
    d.set_text(d.combo_text_field(d.labelled(dialog, "Task:", "combo box")), "Draft v2")
    d.click(d.need(dialog, "push button", "OK"))
    box = reporter.message("had changed on disk and was read again")
    d.press(d.need(box, "push button", "OK"))
    reporter.gone("dialog", "Change record")
    records = read_records(path)
    names = sorted(r["Name"] for r in records)
    assert names == ["Checked", "Draft v2"], records
    d.wait_for("Checked in the log grid",
               lambda: any("Checked" in row for row in d.table_rows(grid)))
    changed = [r for r in records if r["Name"] == "Draft v2"][0]
    assert (changed["TimeStart"], changed["TimeEnd"], changed["TimeDelta"]) == \
        ("9:00:00", "10:30:00", "1:30:00"), changed
    step("changed Draft to Draft v2 in a day changed on disk; both changes are in its file")

    export_file = os.path.join(folder, "e2e-export.txt")
    d.press(d.need(main, "page tab", "Data Export"))
    d.press(d.need(main, "page tab", "Scope"))
    d.click(d.need(main, "radio button", "Selected records"))
    d.click(d.need(main, "radio button", "Log records"))
    d.press(d.need(main, "page tab", "Destination"))
    d.click(d.need(main, "radio button", "Text file"))
    path_fields = [n for n in d.find_all(main, "text")
                   if n.getState().contains(d.pyatspi.STATE_ENABLED)
                   and n.queryText().getText(0, -1).endswith("report.txt")]
    assert len(path_fields) == 1, [n.name for n in path_fields]
    d.set_text(path_fields[0], export_file)
    open_box = d.need(main, "check box", "Open composed text file")
    if open_box.getState().contains(d.pyatspi.STATE_CHECKED):
        d.click(open_box)
    d.click(d.need(main, "push button", "Export"))
    d.wait_for("the exported text file", lambda: os.path.exists(export_file))
    with open(export_file, "rb") as f:
        exported = f.read().decode("utf-8")
    lines = exported.split("\r\n")
    assert any("Draft v2" in line and "9:00:00" in line for line in lines), exported
    step("exported the day's log records to a text file (%d lines)" % len([l for l in lines if l]))

    reporter.process.terminate()
    reporter.wait_exit()

    # A fresh start consolidates the rewritten file: the change is there.
    # Files written less than two seconds before they are read are not kept
    # in the start-up snapshot; these have settled by then.
    time.sleep(2.1)
    reporter = reporter_showing(folder, past, today, "Draft v2", "after a restart")
    # Kept once its files have settled; a start on them is then warm.
    snapshot = os.path.join(folder, "ravtotal.snapshot")
    d.wait_for("the start-up snapshot", lambda: os.path.exists(snapshot), 20)
    reporter.process.terminate()
    reporter.wait_exit()
    step("after a restart the reporter shows Draft v2")

    # Nothing changed: the window shows at once and fills from the snapshot.
    kept = os.stat(snapshot).st_mtime_ns
    reporter = reporter_showing(folder, past, today, "Draft v2", "on a warm start")
    reporter.process.terminate()
    reporter.wait_exit()
    assert os.stat(snapshot).st_mtime_ns == kept, "the warm start wrote the snapshot again"
    step("a start on unchanged day logs shows them from the snapshot")

    # The day's log saved again with one record more, as the tracker saves
    # today's: read again with what follows it, the rest from the snapshot.
    path = day_log(folder, past)
    with open(path, "rb") as f:
        content = f.read()
    added = re.sub(rb"<Name>[^<]*</Name>", b"<Name>Review</Name>", content.split(b"\r\n")[0])
    added = re.sub(rb"<TaskId>[^<]*</TaskId>",
                   b"<TaskId>%04d%02d%02d777777</TaskId>" % (past.year, past.month, past.day), added)
    with open(path + ".new", "wb") as f:
        f.write(content + added + b"\r\n")
    os.replace(path + ".new", path)
    reporter = reporter_showing(folder, past, today, "Review", "after its day log changed")
    reporter.process.terminate()
    reporter.wait_exit()
    with open(os.path.join(folder, "ravtotal.xml"), "rb") as f:
        total = f.read()
    assert total.endswith(b"</RAVTotal>\r\n") and b"<Name>Review</Name>" in total \
        and b"<Name>Draft v2</Name>" in total, total[-600:]
    step("a start after a day log changed shows its new record; ravtotal.xml holds it")


def folder_state(folder):
    """Every entry of the program folder with its bytes and time."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            data = b""
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    data = f.read()
            state[os.path.relpath(path, folder)] = (info.st_mode, info.st_size, info.st_mtime_ns, data)
    return state


def active(window):
    return window.getState().contains(d.pyatspi.STATE_ACTIVE)


def focus(program):
    """Raises the program's shown windows and gives them the keyboard focus."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)],
                           capture_output=True, text=True)
    for window in found.stdout.split():
        subprocess.run(["xdotool", "windowraise", window], check=True)
        subprocess.run(["xdotool", "windowfocus", window], check=True)


def second_starts(folder, step):
    """Each program runs once per folder: started again, it brings the running
    one forward and ends at once, writing nothing. Tracker and reporter still
    run side by side."""
    # What a save cut off by a crash leaves beside a file; gone at the next start.
    stale = os.path.join(folder, "projects.lst.AbCdEf")
    with open(stale, "wb") as f:
        f.write(b"Cut=1.00\r\n")
    os.utime(stale, (time.time() - 3600, time.time() - 3600))
    tracker = d.Program(folder, "ravell", "Ravell")
    reporter = None
    try:
        tracker_main = d.wait_for("main window", lambda: tracker.app[0])
        assert not os.path.exists(stale)
        step("tracker started; the stale temporary beside projects.lst is gone")
        reporter = d.Program(folder, "rvreporter", "rvreporter")
        reporter_main = reporter.window("frame", "Ravell Reporter")
        step("reporter started beside it")

        for name, main, other, other_program in (
                ("ravell", tracker_main, reporter_main, reporter),
                ("rvreporter", reporter_main, tracker_main, tracker)):
            # The other program's window has the focus before the second start.
            focus(other_program)
            d.wait_for("%r active" % other.name, lambda: active(other) and not active(main))
            before = folder_state(folder)
            second = subprocess.Popen([os.path.join(folder, name)], cwd=folder,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            try:
                output = second.communicate(timeout=20)[0]
            except subprocess.TimeoutExpired:
                second.kill()
                output = second.communicate()[0]
            assert second.returncode == 0, (second.returncode, output.decode(errors="replace"))
            d.wait_for("the running %s to come forward" % name, lambda: active(main))
            assert folder_state(folder) == before
            step("a second %s ended with status 0, wrote nothing, and the first came forward" % name)
        d.press(d.need(tracker_main, "push button", "Shut down"))
        assert tracker.wait_exit() == 0
        reporter.process.terminate()
        reporter.wait_exit()
    finally:
        tracker.kill()
        if reporter:
            reporter.kill()


def tracker_windows(program):
    """The X windows of the program, each with its name and size."""
    found = subprocess.run(["xdotool", "search", "--pid", str(program.process.pid)],
                           capture_output=True, text=True)
    windows = []
    for window in found.stdout.split():
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        size = re.search(r"Width: (\d+).*?Height: (\d+)", info, re.S)
        name = re.search(r'xwininfo: Window id: \S+ (.*)', info)
        state = "IsViewable" in info
        windows.append((window, name.group(1) if name else "", int(size.group(1)),
                        int(size.group(2)), state))
    return windows


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), check=True)


class FocusEvents:
    """Names of the items that take the focus, such as the highlighted item of
    a pop-up menu: Qt's pop-ups are not children of the application in the
    accessibility tree, but announce their items as they are highlighted."""

    def __init__(self):
        self.names = []
        d.pyatspi.Registry.registerEventListener(self._seen, "object:state-changed:focused")

    def _seen(self, event):
        if event.detail1:
            self.names.append(event.source.name)

    def last(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.names[-1] if self.names else None

    def walk_to(self, name, next_key, limit=30):
        """Presses next_key until the item named name is highlighted."""
        d.wait_for("a highlighted item", self.last)
        for _ in range(limit):
            if self.last() == name:
                return
            count = len(self.names)
            key(next_key)
            d.wait_for("the item after %r" % self.last(),
                       lambda: self.last() is not None and len(self.names) > count)
        raise d.DriverError("%r never highlighted; seen %r" % (name, self.names))

    def close(self):
        d.pyatspi.Registry.deregisterEventListener(self._seen, "object:state-changed:focused")


def right_click_tray_icon(tracker):
    def icon():
        for window, _, width, height, viewable in tracker_windows(tracker):
            if viewable and width <= 32 and height <= 32:
                return window
        return None
    window = d.wait_for("the tray icon", icon)
    subprocess.run(["xdotool", "mousemove", "--window", window, "8", "8", "click", "3"], check=True)


def tracker_keyboard_and_tray(folder, step):
    """A menu command through its letters, shortcuts, and the tray's Switch to...
    with a project whose name holds "&"."""
    today = datetime.date.today()
    project = "B\u00fcro & Verwaltung"
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                             "--height", "24", "--SetDockType", "true"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tracker = None
    try:
        # Qt looks for the tray when the icon is made; the host comes first.
        d.wait_for("the tray host", lambda: '"panel"' in subprocess.run(
            ["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout)
        tracker = d.Program(folder, "ravell", "Ravell")
        main = d.wait_for("main window", lambda: tracker.app[0])
        windows = [w for w, name, _, _, viewable in tracker_windows(tracker)
                   if viewable and name.startswith('"Ravell')]
        assert windows, tracker_windows(tracker)

        def focus_main():
            subprocess.run(["xdotool", "windowfocus", windows[0]], check=True)
            d.wait_for("the main window active", lambda: active(main))

        focus_main()
        key("alt+t", "s")
        dialog = tracker.window("dialog", "New task")
        d.set_text(d.combo_text_field(d.labelled(dialog, "Project:", "combo box")), project)
        d.set_text(d.combo_text_field(d.labelled(dialog, "Task:", "combo box")), "Post")
        d.press(d.need(dialog, "push button", "OK"))
        tracker.gone("dialog", "New task")
        stop = d.need(main, "push button", "Stop task")
        d.wait_for("Stop enabled", lambda: stop.getState().contains(d.pyatspi.STATE_ENABLED))
        step("Task, Start new through Alt+T, S: Post under %s runs" % project)

        focus_main()
        key("ctrl+t")
        d.wait_for("Stop disabled by Ctrl+T",
                   lambda: not stop.getState().contains(d.pyatspi.STATE_ENABLED))
        step("Ctrl+T stopped it")

        # The tray menu by keyboard: W opens "Switch to..." at its first item.
        wanted = "Post (%s)" % project
        focused = FocusEvents()
        try:
            before = {w[0] for w in tracker_windows(tracker) if w[4]}
            right_click_tray_icon(tracker)
            d.wait_for("the tray menu", lambda: {w[0] for w in tracker_windows(tracker) if w[4]}
                       - before)
            key("w")
            # The item shows the name as it is: "&" and all.
            focused.walk_to(wanted, "Down")
        finally:
            focused.close()
        key("Return")
        d.wait_for("Stop enabled after Switch to",
                   lambda: stop.getState().contains(d.pyatspi.STATE_ENABLED))
        step("the tray's Switch to... shows %r and started it again" % wanted)

        focus_main()
        key("ctrl+q")
        status = tracker.wait_exit()
        assert status == 0, status
    finally:
        if tracker:
            tracker.kill()
        tray.terminate()
        tray.wait()
    records = [r for r in read_records(day_log(folder, today)) if r["Name"] == "Post"]
    assert len(records) == 2, records
    assert all(r["Project"] in (project, project.replace("&", "&amp;")) for r in records), records
    step("Ctrl+Q shut down; the day log holds both Post records under %s" % project)


def main():
    bin_dir = sys.argv[1]
    # A call into a program that hangs shows where, instead of a silent timeout.
    faulthandler.dump_traceback_later(float(os.environ.get("RAVELL_E2E_WATCHDOG", "240")), exit=True,
                                      file=sys.stdout)
    step = Steps()
    d.start_accessibility_bus()
    folder = make_program_folder(bin_dir)
    try:
        tracker_day(folder, step)
        tracker_terminated(folder, step)
        tracker_killed(folder, step)
        tracker_decimal_comma(folder, step)
        reporter_edit_and_export(folder, step)
        second_starts(folder, step)
        tracker_keyboard_and_tray(folder, step)
        tracker_away(folder, step)
    finally:
        if os.environ.get("RAVELL_E2E_KEEP"):
            print("program folder kept:", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    step("all steps passed")


if __name__ == "__main__":
    d.run_main(main)
