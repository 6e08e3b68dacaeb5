#!/usr/bin/env python3
"""Runs the launcher for the demo inside a Wine session that scripts/demo.sh has started:
waits for its login screen to settle, takes pictures of it and then either closes it
(headless) or leaves it to the user (on the user's own display) and reports how it ended."""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "harness"))

from mcwine import Harness, HarnessError, WineSession  # noqa: E402

LOGIN_WINDOW_TITLE = "Valdrenne"
LOGIN_PAGE_PATH = "/Client/login"
PAGE_REQUEST_TIMEOUT = 20
SETTLE_QUIET = 2.0
SETTLE_TIMEOUT = 20


def say(message):
    print(f"demo: {message}", flush=True)


def wait_for_login_page_request(server_log):
    """The launcher's browser asks the demo server for the login page once the login
    screen is up; the server's log shows it. Wine renders nothing, but the request comes."""
    deadline = time.monotonic() + PAGE_REQUEST_TIMEOUT
    while time.monotonic() < deadline:
        if server_log.exists() and f"GET {LOGIN_PAGE_PATH}" in server_log.read_text(errors="replace"):
            return True
        time.sleep(0.2)
    return False


def wait_until_settled(desktop):
    """Until the set of visible windows and their places stop changing for a moment."""
    deadline = time.monotonic() + SETTLE_TIMEOUT
    last, quiet_since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = [(w.hwnd, w.rect, w.visible) for w in desktop.snapshot().windows]
        if now != last:
            last, quiet_since = now, time.monotonic()
        elif time.monotonic() - quiet_since >= SETTLE_QUIET:
            return
        time.sleep(0.25)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", required=True, type=Path)
    parser.add_argument("--probe", required=True, type=Path)
    parser.add_argument("--pictures", required=True, type=Path)
    parser.add_argument("--server-log", required=True, type=Path)
    parser.add_argument("--headless", action="store_true", help="close the launcher when done")
    args = parser.parse_args()

    session = WineSession.find()
    with Harness(session, args.probe) as harness:
        desktop = harness.desktop
        say(f"starting {args.launcher.name} under Wine on display {session.display}")
        launcher = harness.start(args.launcher)
        window = desktop.wait_for_window(LOGIN_WINDOW_TITLE, process=launcher)
        say(f"login window is up: {window.rect[2] - window.rect[0]} x {window.rect[3] - window.rect[1]} pixels")

        if wait_for_login_page_request(args.server_log):
            say(f"the launcher's browser requested {LOGIN_PAGE_PATH} from the demo server")
        else:
            say(f"the launcher did not request {LOGIN_PAGE_PATH} within {PAGE_REQUEST_TIMEOUT} s")
        wait_until_settled(desktop)

        pictures = [desktop.screenshot(args.pictures / "login-window.png", window)]
        if args.headless:
            # The whole private screen; on the user's display only the launcher's window.
            pictures.append(desktop.screenshot(args.pictures / "screen.png"))
        for picture in pictures:
            say(f"picture: {picture}")

        if args.headless:
            say("closing the login window (as its close box would)")
            desktop.close(window)
            code = launcher.wait()
        else:
            say("the launcher runs on your display; close its window (or press Ctrl+C) to end the demo")
            code = launcher.wait(timeout=None)

    say(f"the launcher ended with exit code {code}")
    return 0 if code == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except HarnessError as error:
        say(f"error: {error}")
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
