"""The stand-in browser from Python: putting it in place of the system's WebBrowser class
in a Wine prefix, and driving the stand-in browsers inside a running launcher.

    from standin import StandinBrowsers, install_standin, uninstall_standin

    install_standin(session)                  # a WineSession, a wine environment or a prefix
    try:
        launcher = harness.start(launcher_exe)
        browsers = StandinBrowsers(session)
        login = browsers.wait_for(lambda b: b["url"].endswith("/Client/login") and not b["busy"])
        answer = browsers.navigate(login, game_url)   # as if the player clicked a link
        assert answer["outcome"] == "cancelled"       # the launcher handed off
        game = browsers.wait_for(lambda b: b["instance"] == 2 and b["document"])
        browsers.set_title(game, "Another title")     # the page changes its title
    finally:
        uninstall_standin(session)

Everything goes through standin_driver.exe (tests/standin/standin_driver.cpp), found through
MC_STANDIN_DRIVER unless given; standin_browser.dll lies beside it. Each browser record that
`list` gives is a dict: "pid" (the Windows process id), "instance" (1 for the first browser
of that process), "url", "title", "busy", "window", "root", "rect", "document" (null or its
"number", "title", "uiHandler", "written" (what the host wrote into it), "body" attributes
and style), "hostInfoFlags", "downloadControl", "opener" (the instance whose page opened
this browser's window, 0 for none), "registerAsBrowser" and "calls", the browser's whole
journal in order: entries with "call"
(what the host asked of it), "event" (what it told or asked the host) and "driver" (what a
test made the page do).

The registration is machine-wide in the prefix: every program of the prefix that creates a
WebBrowser gets the stand-in until uninstall_standin puts the system's browser back.
"""

import contextlib
import json
import os
import subprocess
import time
from pathlib import Path

CLASS_SERVER_KEY = r"HKLM\Software\Classes\CLSID\{8856F961-340A-11D0-A96B-00C04FD705A2}\InprocServer32"
DEFAULT_TIMEOUT = 60.0
POLL_INTERVAL = 0.25


class StandinError(Exception):
    pass


def wine_environment(prefix_env):
    """The environment for running Wine programs: from a WineSession (tests/harness/mcwine.py),
    a ready environment dict, or a prefix path."""
    if hasattr(prefix_env, "environment"):
        env = prefix_env.environment()
    elif isinstance(prefix_env, dict):
        env = dict(prefix_env)
    elif isinstance(prefix_env, (str, os.PathLike)):
        env = dict(os.environ)
        env["WINEPREFIX"] = str(prefix_env)
        env.setdefault("WINEDEBUG", "-all")
    else:
        raise TypeError(f"not a Wine session, environment or prefix: {prefix_env!r}")
    # Without a prefix Wine would use (and the registration change) the user's own one.
    if not env.get("WINEPREFIX"):
        raise StandinError("no WINEPREFIX in the environment: name the test's prefix")
    return env


def driver_path(driver=None):
    named = driver or os.environ.get("MC_STANDIN_DRIVER")
    if not named:
        raise StandinError("no stand-in driver: pass driver= or set MC_STANDIN_DRIVER")
    path = Path(named)
    if not path.exists():
        raise StandinError(f"no stand-in driver at {path}; build the win32 tree first")
    return path


def run_driver(prefix_env, *args, driver=None, timeout=DEFAULT_TIMEOUT):
    """Runs standin_driver.exe ARGS and returns (exit code, its JSON answer or None, stderr)."""
    result = subprocess.run(
        ["wine", str(driver_path(driver)), *map(str, args)],
        env=wine_environment(prefix_env),
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=timeout,
    )
    lines = result.stdout.decode("utf-8", "replace").strip().splitlines()
    answer = None
    if lines:
        try:
            answer = json.loads(lines[-1])
        except json.JSONDecodeError:
            answer = None
    return result.returncode, answer, result.stderr.decode("utf-8", "replace")


def _registration(prefix_env, command, driver):
    code, answer, errors = run_driver(prefix_env, command, driver=driver)
    if code != 0 or answer is None or "error" in answer:
        raise StandinError(f"standin_driver.exe {command} failed ({code}): {answer or errors.strip()}")
    return answer


def install_standin(prefix_env, driver=None):
    """Registers the stand-in as the WebBrowser class of the prefix; returns the DLL path."""
    return _registration(prefix_env, "register", driver)["dll"]


def uninstall_standin(prefix_env, driver=None):
    """Puts the system's browser back; nothing happens when the stand-in is not registered."""
    _registration(prefix_env, "unregister", driver)


uninstall = uninstall_standin


@contextlib.contextmanager
def installed_standin(prefix_env, driver=None):
    install_standin(prefix_env, driver)
    try:
        yield
    finally:
        uninstall_standin(prefix_env, driver)


def registered_server(prefix_env):
    """The DLL the prefix's WebBrowser class points at now (None if the key is missing)."""
    result = subprocess.run(
        ["wine", "reg", "query", CLASS_SERVER_KEY, "/ve"],
        env=wine_environment(prefix_env),
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=DEFAULT_TIMEOUT,
    )
    for line in result.stdout.decode("utf-8", "replace").replace("\r", "").splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1] in ("REG_SZ", "REG_EXPAND_SZ"):
            return parts[2]
    return None


def instance_name(instance):
    """What the driver calls a browser: from a record of list(), "PID:N" or N."""
    if isinstance(instance, dict):
        return f"{instance['pid']}:{instance['instance']}"
    return str(instance)


def calls(record, name=None):
    """The entries of a browser's journal that are calls of its host (of one name)."""
    return [entry for entry in record["calls"] if "call" in entry and (name is None or entry["call"] == name)]


def events(record, name=None):
    """The entries of a browser's journal that it told or asked its host."""
    return [entry for entry in record["calls"] if "event" in entry and (name is None or entry["event"] == name)]


class StandinBrowsers:
    """The live stand-in browsers of a Wine prefix, and what a test makes their pages do."""

    def __init__(self, prefix_env, driver=None, timeout=DEFAULT_TIMEOUT):
        self.prefix_env = prefix_env
        self.driver = driver
        self.timeout = timeout

    def _ask(self, *args):
        code, answer, errors = run_driver(self.prefix_env, *args, driver=self.driver, timeout=self.timeout)
        if code != 0 or answer is None or (isinstance(answer, dict) and "error" in answer):
            raise StandinError(f"standin_driver.exe {' '.join(map(str, args))} failed ({code}): {answer or errors.strip()}")
        return answer

    def list(self, pid=None):
        """Every live stand-in browser (of one Windows process id) with its journal."""
        return self._ask("list", *([pid] if pid is not None else []))

    def wait_for(self, condition, pid=None, timeout=DEFAULT_TIMEOUT, what="a stand-in browser"):
        """The first browser record for which condition(record) holds, waiting for it."""
        deadline = time.monotonic() + timeout
        while True:
            records = self.list(pid)
            for record in records:
                if condition(record):
                    return record
            if time.monotonic() > deadline:
                summary = [(r["pid"], r["instance"], r.get("url"), r.get("status")) for r in records]
                raise StandinError(f"no {what} after {timeout} s; live: {summary}")
            time.sleep(POLL_INTERVAL)

    def navigate(self, instance, url):
        """The page navigates to url (a link was clicked): BeforeNavigate2 goes to the host,
        who may cancel; otherwise the page loads. Returns how it ended: "outcome" is
        cancelled, complete, error, superseded, stopped, closed or destroyed."""
        return self._ask("navigate", instance_name(instance), url)

    def navigate_frame(self, instance, url, frame=""):
        """A frame of the page navigates: the same events, with the frame as their pDisp."""
        return self._ask("frame", instance_name(instance), url, frame)

    def set_title(self, instance, text):
        """The page's title becomes text; TitleChange and NavigateComplete2 go to the host."""
        return self._ask("title", instance_name(instance), text)

    def context_menu(self, instance):
        """The player right-clicks the page; "menuShown" says whether a menu would show."""
        return self._ask("contextmenu", instance_name(instance))

    def download(self, instance, url):
        """The page starts a download; "downloadStarted" says whether the browser would start it."""
        return self._ask("download", instance_name(instance), url)

    def focus(self, instance):
        """The player clicks into the page: the keyboard goes to it ("focused"). Every key that
        then reaches the page shows in its journal as a "page key" event."""
        return self._ask("focus", instance_name(instance))

    def script_error(self, instance):
        """A script of the page fails: the engine asks its host's command target whether to
        show its box. "boxShown" and "scriptsGoOn" say what the host's answer means."""
        return self._ask("scripterror", instance_name(instance))

    def open_window(self, instance, url, how="NewWindow3"):
        """The page opens a window on url (window.open): the browser asks its host with
        NewWindow3, NewWindow2 or both. "outcome" is opened (the host handed back a browser,
        "newInstance", which then loads url), cancelled, or system window (left to the
        browser, which would open one of the system's browser)."""
        return self._ask("open", instance_name(instance), url, how)

    def close_window(self, instance):
        """The page calls window.close(): WindowClosing goes to the host."""
        return self._ask("closewindow", instance_name(instance))

    def set_window_rect(self, instance, **edges):
        """The page places its window: left=, top=, width=, height=, each as its WindowSet*
        event, in that order."""
        args = []
        for name in ("left", "top", "width", "height"):
            if name in edges:
                args += [name, int(edges[name])]
        return self._ask("windowrect", instance_name(instance), *args)

    def follow_link(self, instance, element_id):
        """The player clicks the link of that id in what the host wrote into the page; returns
        how the navigation ended, as navigate() does ("outcome" no such link when none)."""
        return self._ask("link", instance_name(instance), element_id)
