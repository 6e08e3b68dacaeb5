"""Driving Windows programs in the test run's Wine session from Python tests.

    session = WineSession.find()            # the session that wine_session.py started
    with Harness(session, probe_exe) as h:  # everything started through h ends with it
        launcher = h.start(launcher_exe)
        window = h.desktop.wait_for_window("Valdrenne", process=launcher)
        h.desktop.close(window)
        assert launcher.wait() == 0

What a test learns about windows comes from win-probe.exe (tests/e2e/probe), which asks
Win32 itself: titles, control texts, classes, owners and states are exact there, where X
would give only titles. What a test does to windows goes the way a player's hands would:
keys through xdotool to the focused X window (there is no window manager, so focusing is
xdotool's job), or the window messages that the system would send.
"""

import json
import os
import signal
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

from session_env import find_env_file, read_session_env

DEFAULT_TIMEOUT = 60.0
POLL_INTERVAL = 0.2

# The message box keeps its text in a static control with this id, on Windows and in Wine.
MESSAGE_BOX_TEXT_ID = 0xFFFF
MESSAGE_BOX_CLASS = "#32770"


class HarnessError(Exception):
    pass


# --- the session ---------------------------------------------------------------------------


class WineSession:
    def __init__(self, env_file):
        self.env_file = Path(env_file)
        if not self.env_file.exists():
            raise HarnessError(
                f"no Wine session at {self.env_file}: run the tests through ctest (its "
                "wine_session fixture starts one) or start one with tests/harness/wine_session.py"
            )
        self.values = read_session_env(self.env_file)
        if self.values.get("MC_WINE_SESSION_READY") != "1":
            raise HarnessError(f"the Wine session at {self.env_file} is not ready")

    @classmethod
    def find(cls):
        env_file = find_env_file()
        if env_file is None:
            raise HarnessError("no Wine session: set MC_WINE_SESSION or run inside a build tree")
        return cls(env_file)

    @property
    def display(self):
        return self.values["DISPLAY"]

    @property
    def prefix(self):
        return self.values["WINEPREFIX"]

    def environment(self, extra=None):
        env = dict(os.environ)
        for key in ("WINEPREFIX", "DISPLAY", "WINEDEBUG", "WINEDLLOVERRIDES"):
            env[key] = self.values[key]
        env.update(extra or {})
        return env

    def start(self, program, *args, cwd=None, env=None, stderr=None):
        """Starts PROGRAM under Wine and returns at once; see WineProcess."""
        return WineProcess(self, program, args, cwd=cwd, env=env, stderr=stderr)

    def run(self, program, *args, input_text=None, timeout=DEFAULT_TIMEOUT):
        """Runs PROGRAM under Wine to its end and returns the CompletedProcess (text output);
        INPUT_TEXT, if given, goes to its standard input as UTF-8."""
        return subprocess.run(
            ["wine", str(program), *map(str, args)],
            env=self.environment(),
            input=input_text,
            stdin=None if input_text is not None else subprocess.DEVNULL,
            capture_output=True,
            text=True,
            encoding="utf-8",
            timeout=timeout,
        )

    def x_tool(self, *command, timeout=DEFAULT_TIMEOUT, check=True):
        """Runs an X client (xdotool, xprop, import) on the session's display."""
        result = subprocess.run(
            list(map(str, command)),
            env=self.environment(),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=timeout,
        )
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(map(str, command))} failed: {result.stderr.strip()}")
        return result


class WineProcess:
    """One Windows program started under Wine. `pid` is the Unix process id: `wine PROGRAM`
    becomes the program's own process, so its exit status is the program's exit code. Wine's
    own messages (its debug channels) go to `stderr` when a file is given, else nowhere."""

    def __init__(self, session, program, args, cwd=None, env=None, stderr=None):
        self.program = Path(program)
        if not self.program.exists():
            raise HarnessError(f"no such program: {self.program}")
        self._process = subprocess.Popen(
            ["wine", str(self.program), *map(str, args)],
            env=session.environment(env),
            cwd=cwd,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=stderr if stderr is not None else subprocess.DEVNULL,
            start_new_session=True,  # its own group: ended as a whole, and untouched by Ctrl+C
        )
        self.pid = self._process.pid

    def __repr__(self):
        return f"<{self.program.name} pid {self.pid}>"

    @property
    def running(self):
        return self._process.poll() is None

    @property
    def exit_code(self):
        return self._process.poll()

    def wait(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{self} still runs after {timeout} s") from None

    def kill(self):
        """Ends the program at once (as Task Manager would); no-op when it has ended."""
        if self._process.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self._process.wait()


# --- windows -------------------------------------------------------------------------------


@dataclass
class Window:
    hwnd: int
    pid: int  # the Windows process id, which is not the Unix one
    class_name: str
    text: str
    control_id: int
    visible: bool
    minimized: bool
    maximized: bool
    enabled: bool
    rect: tuple
    owner: int
    x_window: int = 0
    children: list = field(default_factory=list)

    @classmethod
    def from_probe(cls, record):
        return cls(
            hwnd=record["hwnd"],
            pid=record["pid"],
            class_name=record["class"],
            text=record["text"],
            control_id=record["id"],
            visible=record["visible"],
            minimized=record["minimized"],
            maximized=record["maximized"],
            enabled=record["enabled"],
            rect=tuple(record["rect"]),
            owner=record["owner"],
            x_window=record.get("xwindow", 0),
            children=[cls.from_probe(child) for child in record.get("children", [])],
        )

    @property
    def message_text(self):
        """The text of a message box (None for other windows)."""
        for child in self.children:
            if child.class_name.lower() == "static" and child.control_id == MESSAGE_BOX_TEXT_ID:
                return child.text
        return None

    @property
    def buttons(self):
        """(control id, text) of each push button, e.g. [(1, "OK")] for MB_OK."""
        return [(c.control_id, c.text) for c in self.children if c.class_name.lower() == "button"]


@dataclass
class Snapshot:
    foreground: int
    windows: list

    def find(self, hwnd):
        return next((w for w in self.windows if w.hwnd == hwnd), None)


class Desktop:
    """The session's desktop, seen through win-probe.exe and acted on through X."""

    def __init__(self, session, probe_exe):
        self.session = session
        self.probe_exe = Path(probe_exe)
        if not self.probe_exe.exists():
            raise HarnessError(f"no window probe at {self.probe_exe}")

    def _probe(self, *args, input_text=None):
        result = self.session.run(self.probe_exe, *args, input_text=input_text)
        if result.returncode == 2:
            raise HarnessError(f"win-probe {' '.join(args)}: usage error")
        lines = result.stdout.strip().splitlines()
        if not lines:
            raise HarnessError(f"win-probe {' '.join(args)} said nothing (exit {result.returncode}): {result.stderr}")
        return result.returncode, json.loads(lines[-1])

    def snapshot(self, include_hidden=False):
        _, data = self._probe("windows", *(["--all"] if include_hidden else []))
        return Snapshot(data["foreground"], [Window.from_probe(w) for w in data["windows"]])

    def x_windows_of(self, process):
        """The X windows that belong to a Unix process (by _NET_WM_PID, which Wine sets)."""
        result = self.session.x_tool("xdotool", "search", "--pid", process.pid, check=False)
        return {int(line) for line in result.stdout.split()}

    def windows(self, title=None, process=None, class_name=None, snapshot=None):
        """Visible top-level windows, optionally only those with this exact title (or one
        of several titles), this class, or owned by this WineProcess."""
        snapshot = snapshot or self.snapshot()
        found = snapshot.windows
        if title is not None:
            titles = {title} if isinstance(title, str) else set(title)
            found = [w for w in found if w.text in titles]
        if class_name is not None:
            found = [w for w in found if w.class_name == class_name]
        if process is not None:
            mine = self.x_windows_of(process)
            found = [w for w in found if w.x_window in mine]
        return found

    def wait_for_window(self, title, process=None, class_name=None, timeout=DEFAULT_TIMEOUT):
        """The first visible top-level window with this exact title, or with any of several
        titles (of this process); whichever of them shows first."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.windows(title=title, process=process, class_name=class_name)
            if found:
                return found[0]
            if process is not None and not process.running:
                raise HarnessError(
                    f"{process} ended with {process.exit_code} before a window {title!r} showed"
                )
            if time.monotonic() > deadline:
                raise HarnessError(f"no window {title!r} after {timeout} s; visible: {self.describe()}")
            time.sleep(POLL_INTERVAL)

    def wait_for_message_box(self, title, process=None, timeout=DEFAULT_TIMEOUT):
        return self.wait_for_window(title, process=process, class_name=MESSAGE_BOX_CLASS, timeout=timeout)

    def wait_for(self, window, condition, what, timeout=DEFAULT_TIMEOUT):
        """Waits until condition(window as it is now) holds and returns that state."""
        deadline = time.monotonic() + timeout
        while True:
            current = self.snapshot().find(window.hwnd)
            if current is None:
                raise HarnessError(f"window {window.text!r} ({window.hwnd}) went away while waiting until {what}")
            if condition(current):
                return current
            if time.monotonic() > deadline:
                raise HarnessError(f"window {window.text!r} ({window.hwnd}) not {what} after {timeout} s; "
                                   f"it is at {current.rect}, minimized {current.minimized}, "
                                   f"maximized {current.maximized}")
            time.sleep(POLL_INTERVAL)

    def wait_until_gone(self, window, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.snapshot().find(window.hwnd) is not None:
            if time.monotonic() > deadline:
                raise HarnessError(f"window {window.text!r} ({window.hwnd}) still there after {timeout} s")
            time.sleep(POLL_INTERVAL)

    def describe(self):
        """A one-line account of the visible windows, for failure messages."""
        return "; ".join(f"{w.text!r} [{w.class_name}] pid {w.pid}" for w in self.snapshot().windows) or "none"

    def close(self, window):
        """Posts WM_CLOSE, which is what the system sends for Alt+F4 or a close box."""
        code, _ = self._probe("close", str(window.hwnd))
        if code != 0:
            raise HarnessError(f"cannot close {window.text!r}: no such window")

    def minimize(self, window):
        code, _ = self._probe("minimize", str(window.hwnd))
        if code != 0:
            raise HarnessError(f"cannot minimize {window.text!r}: no such window")

    def restore(self, window):
        """Posts SC_RESTORE, which is what a click on a minimized window's taskbar button sends."""
        code, _ = self._probe("restore", str(window.hwnd))
        if code != 0:
            raise HarnessError(f"cannot restore {window.text!r}: no such window")

    def lose_tray_icon(self, window):
        """Takes the window's tray icon (id 0) out of the notification area, as a shell that
        dies loses every icon."""
        code, _ = self._probe("lose-tray-icon", str(window.hwnd))
        if code != 0:
            raise HarnessError(f"cannot take the tray icon of {window.text!r} away")

    def taskbar_created(self):
        """Tells every top-level window that the taskbar has been created, as a shell that has
        come up again does; returns once each window has handled it."""
        code, _ = self._probe("taskbar-created")
        if code != 0:
            raise HarnessError("cannot send TaskbarCreated")

    def tooltip_tools(self, tooltip):
        """The tools of a tooltip control (a Window or a handle), read out of the control's
        own process: each a dict of "window", "id", "rect" (in the window's coordinates) and
        "text". A tray icon's tip shows in no window text."""
        hwnd = getattr(tooltip, "hwnd", tooltip)
        code, answers = self._probe("tooltips", str(hwnd))
        answer = answers[0] if answers else {}
        if code != 0 or not answer.get("readable"):
            raise HarnessError(f"cannot read the tooltip {hwnd}: {answer}")
        return answer["tools"]

    def tooltip_tips(self, tooltip):
        """{window handle: tip text} of each tool of a tooltip control."""
        return {tool["window"]: tool["text"] for tool in self.tooltip_tools(tooltip)}

    def press(self, window, key):
        """Focuses the window's X window and types one key into it, as a player would.
        Without a window manager it is xdotool that hands out the focus."""
        if not window.x_window:
            raise HarnessError(f"window {window.text!r} has no X window to type into")
        self.session.x_tool("xdotool", "windowfocus", "--sync", window.x_window)
        self.session.x_tool("xdotool", "key", key)

    def answer(self, message_box, key="Return"):
        """Answers a message box with its default button (Return) or another key."""
        self.press(message_box, key)

    def mutexes(self, *names):
        """{name: exists} for each exact mutex name, as a second launcher start would see it."""
        # Names go through a pipe, so that any text arrives intact (see win-probe).
        _, results = self._probe("mutex", "-", input_text="".join(f"{name}\n" for name in names))
        return {entry["name"]: entry["found"] for entry in results}

    def screenshot(self, path, window=None):
        """Saves the whole screen, or one window's X window, as a PNG."""
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        target = str(window.x_window) if window else "root"
        # /usr/bin/import by its full name: ImageMagick's, not a stand-in earlier on PATH.
        self.session.x_tool("/usr/bin/import", "-window", target, str(path))
        return path


# --- one test's programs -------------------------------------------------------------------


class Harness:
    """Starts programs for one test and ends every one of them when the test is over,
    whether it passed, failed or was interrupted."""

    def __init__(self, session, probe_exe):
        self.session = session
        self.desktop = Desktop(session, probe_exe)
        self.processes = []

    def start(self, program, *args, **kwargs):
        process = self.session.start(program, *args, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            process.kill()
        self.processes.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
