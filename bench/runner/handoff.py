"""The hand-off under Wine: bench/startup's handoff-timer starts the launcher and the reference
program in turns inside a fresh Wine session, makes each one's login page navigate to the game's
address and reports, for each hand-off, the time until the screen showed the game window's
first frame.

Wine has no HTML engine, so no page could hand off by itself: the session's prefix has the
tests' stand-in browser (tests/standin) in place of the system's, as `make demo HANDOFF=1` and
the end-to-end tests have it, and the demo site (demo/serve.py) serves the pages on the port the
launcher's stamped addresses name. The reference program speaks the stand-in's mailbox protocol,
so the timer tells both to hand off alike."""

import contextlib
import fcntl
import html
import re
import subprocess
import sys
import time
import urllib.request
from dataclasses import dataclass, field
from pathlib import Path

from .startup import timer_records, windows_path

SOURCE_DIR = Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(SOURCE_DIR / "tests" / "harness"))

from demo_site import DemoSite  # noqa: E402
from shell_desktop import WORK_AREA  # noqa: E402

# Where the game window's first frame shows the skin alone, whatever the window's size: the
# title bar's stretched middle (between the title and the buttons, a vertical gradient), high
# and low, and the left border beside the page.
WATCHED_POINTS = ("600,6", "600,24", "1,500")
# The launcher's stamped addresses name this port (cmake/TrailerStamp.cmake); whatever uses it
# takes this lock first, as the tests do.
SITE_PORT = 8080
PORT_LOCK = Path("/tmp/mc-port-8080.lock")
LOGIN_PAGE_PATH = "/Client/login"
# The login page's PLAY link (demo/site/Client/login/index.html): the hand-off's address.
PLAY_LINK = re.compile(r'<a id="play"[^>]*\shref="([^"]+)"')
PAGE_TIMEOUT = 20
# Registers the stand-in in the session's prefix ($0: its driver), then runs the timer.
REGISTER_THEN_TIME = 'wine "$0" register >&2 && exec wine "$@"'


@dataclass
class HandOffRun:
    first_frame_ms: dict = field(default_factory=dict)  # program -> one figure per hand-off
    window_ms: dict = field(default_factory=dict)  # program -> until its game window existed
    windows: dict = field(default_factory=dict)  # program -> the game windows' [x, y, width, height] seen
    errors: list = field(default_factory=list)
    failure: str = None
    address: str = None  # where the login pages navigated
    picture: str = None  # the game window's first frame as the kit drew it


def parse_handoff_output(text):
    """The hand-off timer's measurements, from its output."""
    run = HandOffRun()
    for record in timer_records(text):
        if "program" not in record:
            continue  # the stand-in driver's answer to its registration
        program = record["program"]
        if record.get("ok"):
            run.first_frame_ms.setdefault(program, []).append(record["first_frame_ms"])
            run.window_ms.setdefault(program, []).append(record["window_ms"])
            seen = run.windows.setdefault(program, [])
            if record["window"] not in seen:
                seen.append(record["window"])
        else:
            run.errors.append(f"{program}, round {record.get('round')}: {record.get('error')}")
    return run


def play_address(page):
    """The address behind the PLAY link of the login page's HTML, or None."""
    found = PLAY_LINK.search(page)
    return html.unescape(found.group(1)) if found else None


@contextlib.contextmanager
def port_taken(timeout):
    """Holds the port's lock; raises TimeoutError when another run keeps it that long."""
    with open(PORT_LOCK, "a") as lock:
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise TimeoutError(f"{PORT_LOCK} stayed locked for {timeout} s (a test run on port {SITE_PORT}?)")
                time.sleep(1)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


def fetch_play_address(origin):
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # straight to the local server
    with opener.open(origin + LOGIN_PAGE_PATH, timeout=PAGE_TIMEOUT) as response:
        return play_address(response.read().decode("utf-8", "replace"))


def draw_game_window(kit, picture):
    """The game window's first frame as the kit draws it, at the size it has once maximized:
    the work area of the session's desktop. None when drawn, else why not."""
    width, height = WORK_AREA[2] - WORK_AREA[0], WORK_AREA[3] - WORK_AREA[1]
    picture.parent.mkdir(parents=True, exist_ok=True)
    done = subprocess.run([str(kit), "skin", "preview", "game", "--size", f"{width}x{height}", "-o", str(picture)],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        return f"the kit could not draw the game window: {(done.stderr.strip().splitlines() or ['no message'])[-1]}"
    return None


def measure_handoff(work_dir, timer, standin_driver, kit, programs, rounds, settle_ms, timeout):
    """PROGRAMS maps a name to an executable. The session is booted for this run and ended
    with it (tests/harness/with-wine-session.sh), and so is the demo site."""
    missing = [str(path) for path in [timer, standin_driver, kit, *programs.values()] if not path.exists()]
    if missing:
        return HandOffRun(failure="not built: " + ", ".join(missing))
    picture = work_dir / "game-window.png"
    why_not = draw_game_window(kit, picture)
    if why_not:
        return HandOffRun(failure=why_not)
    try:
        with port_taken(timeout):
            site = DemoSite(SOURCE_DIR / "demo" / "serve.py", work_dir, port=SITE_PORT)
            try:
                address = fetch_play_address(site.origin)
                if not address:
                    return HandOffRun(failure=f"no PLAY link on {site.origin + LOGIN_PAGE_PATH}")
                command = [
                    str(SOURCE_DIR / "tests" / "harness" / "with-wine-session.sh"), "--dir", str(work_dir / "wine-session"),
                    "sh", "-c", REGISTER_THEN_TIME, str(standin_driver),
                    str(timer), "--frame", windows_path(picture), "--address", address,
                    "--rounds", str(rounds), "--settle-ms", str(settle_ms),
                ]
                for point in WATCHED_POINTS:
                    command += ["--point", point]
                command += [f"{name}={windows_path(path)}" for name, path in programs.items()]
                finished = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
            finally:
                site.stop()
    except (TimeoutError, AssertionError, OSError) as error:
        return HandOffRun(failure=str(error))
    except subprocess.TimeoutExpired:
        return HandOffRun(failure=f"the hand-off timer still ran after {timeout} s")
    try:
        run = parse_handoff_output(finished.stdout)
    except (ValueError, KeyError) as error:
        return HandOffRun(failure=f"unreadable timer output ({error})")
    run.address, run.picture = address, str(picture)
    if finished.returncode != 0 and not run.errors:
        last = (finished.stderr.strip().splitlines() or ["no message"])[-1]
        run.failure = f"exit code {finished.returncode}: {last}"
    return run
