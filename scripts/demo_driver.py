#!/usr/bin/env python3
"""Runs the launcher for the demo inside a Wine session that scripts/demo.sh has started:
waits for its login screen to settle, takes pictures of it and then either goes on by itself
(headless) or leaves it to the user (on the user's own display) and reports how it ended.

Headless, it ends the launcher through the login window's close button, clicked through X
at the shipped settings' closeRect, as a player would.

With --hand-off (headless only, `make demo HANDOFF=1`) it shows the hand-off instead: Wine
has no HTML engine, so no page can send the player on to the game by itself. The tests'
stand-in browser (--standin-driver) takes the system browser's place in the demo's own
prefix, fetches the demo site's pages and shows their titles; the demo then follows the
login page's PLAY link, as a player's click would, and the launcher (unchanged) opens its
game window. That run ends through the game's exit question, answered Yes."""

import argparse
import html
import re
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "harness"))
sys.path.insert(0, str(ROOT / "tests" / "standin"))

from mcwine import Harness, HarnessError, WineSession  # noqa: E402
from standin import StandinBrowsers, StandinError, install_standin, uninstall_standin  # noqa: E402

LOGIN_WINDOW_TITLE = "Valdrenne"
GAME_WINDOW_TITLE = "tembrel"
MESSAGE_CAPTION = "提示"
LOGIN_PAGE_PATH = "/Client/login"
SITE = "http://127.0.0.1:8080"
# The login page's PLAY link (demo/site/Client/login/index.html).
PLAY_LINK = re.compile(r'<a id="play"[^>]*\shref="([^"]+)"')
SETTINGS = ROOT / "res" / "settings.xml"
CLOSE_RECT = re.compile(r'<closeRect\s+value="(-?\d+),(-?\d+),(-?\d+),(-?\d+)"')
PAGE_REQUEST_TIMEOUT = 20
SETTLE_QUIET = 2.0
SETTLE_TIMEOUT = 20


def say(message):
    print(f"demo: {message}", flush=True)


def wait_for_request(server_log, path):
    """The launcher's browser asks the demo server for a page; the server's log shows it.
    Wine renders nothing, but the request comes."""
    deadline = time.monotonic() + PAGE_REQUEST_TIMEOUT
    while time.monotonic() < deadline:
        if server_log.exists() and f"GET {path}" in server_log.read_text(errors="replace"):
            return True
        time.sleep(0.2)
    return False


def wait_until_settled(desktop):
    """Until the set of visible windows and their places stop changing for a moment."""
    deadline = time.monotonic() + SETTLE_TIMEOUT
    last, quiet_since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = [(w.hwnd, w.rect, w.visible, w.maximized) for w in desktop.snapshot().windows]
        if now != last:
            last, quiet_since = now, time.monotonic()
        elif time.monotonic() - quiet_since >= SETTLE_QUIET:
            return
        time.sleep(0.25)


def crop(picture, rect, path):
    """The part of a picture that a screen rectangle (left, top, right, bottom) covers."""
    left, top, right, bottom = rect
    subprocess.run(["/usr/bin/convert", str(picture), "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                    "+repage", str(path)], check=True)
    return path


def close_button_centre():
    """The middle of the login window's close button, in the window's own coordinates, where
    the shipped settings put it."""
    found = CLOSE_RECT.search(SETTINGS.read_text(encoding="utf-8-sig"))
    if not found:
        raise HarnessError(f"no closeRect in {SETTINGS}")
    left, top, right, bottom = map(int, found.groups())
    return (left + right) // 2, (top + bottom) // 2


def click_close_button(session, window):
    x, y = close_button_centre()
    # One xdotool call keeps the move and the click in order without --sync, which waits for
    # a motion event that never comes when the pointer is already there.
    session.x_tool("xdotool", "mousemove", window.rect[0] + x, window.rect[1] + y, "click", "1")


def play_link():
    """The address behind the login page's PLAY link, as the demo server serves it."""
    # Straight to the local server, whatever proxy the environment names.
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    with opener.open(SITE + LOGIN_PAGE_PATH, timeout=PAGE_REQUEST_TIMEOUT) as response:
        page = response.read().decode("utf-8", "replace")
    found = PLAY_LINK.search(page)
    if not found:
        raise HarnessError(f"no PLAY link on {SITE + LOGIN_PAGE_PATH}")
    return html.unescape(found.group(1))


def show_hand_off(session, desktop, launcher, login, driver, pictures, server_log):
    """Follows the PLAY link in the stand-in, pictures the game window and ends the game
    through its exit question. Returns the launcher's exit code."""
    browsers = StandinBrowsers(session, driver=driver)
    page = browsers.wait_for(lambda b: b["pid"] == login.pid, what="the login page's browser")
    address = play_link()
    say(f"the player clicks PLAY on the login page: {address}")
    answer = browsers.navigate(page, address)
    say(f"the launcher took that navigation from the page ({answer['outcome']}) and opens the game window")
    game = desktop.wait_for_window(GAME_WINDOW_TITLE, process=launcher)
    game = desktop.wait_for(game, lambda w: w.maximized, "maximized")
    say(f"the game window is maximized: {game.rect[2] - game.rect[0]} x {game.rect[3] - game.rect[1]} "
        f"at ({game.rect[0]}, {game.rect[1]}), the desktop's work area")
    path = address[len(SITE):]
    if wait_for_request(server_log, path):
        say(f"the game window's browser requested {path} from the demo server")
    wait_until_settled(desktop)
    say(f"picture: {desktop.screenshot(pictures / 'game-window.png')}")

    say("closing the game window: it asks 正在游戏是否退出？ first")
    desktop.close(game)
    box = desktop.wait_for_message_box(MESSAGE_CAPTION, process=launcher)
    say(f"picture: {desktop.screenshot(pictures / 'exit-question.png')}")
    say("answering Yes")
    desktop.answer(box, key="Return")
    return launcher.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", required=True, type=Path)
    parser.add_argument("--probe", required=True, type=Path)
    parser.add_argument("--pictures", required=True, type=Path)
    parser.add_argument("--server-log", required=True, type=Path)
    parser.add_argument("--standin-driver", type=Path, help="the tests' stand-in browser, for --hand-off")
    parser.add_argument("--hand-off", action="store_true",
                        help="headless: show the hand-off to the game window with the stand-in browser")
    parser.add_argument("--headless", action="store_true", help="end the launcher when done")
    args = parser.parse_args()

    session = WineSession.find()
    driver = None
    if args.hand_off and not args.headless:
        say("the hand-off is shown headless only; on your display the launcher keeps the system's browser")
    elif args.hand_off:
        if not (args.standin_driver and args.standin_driver.exists()):
            raise HarnessError("the hand-off needs the stand-in browser; build the win32 tree first (make build)")
        driver = args.standin_driver
    if driver:
        say("headless: the embedded browser is the tests' STAND-IN (tests/standin), not a real one;")
        say("it fetches the demo pages and shows their titles, so that the hand-off can be seen")
        install_standin(session, driver=driver)

    with Harness(session, args.probe) as harness:
        desktop = harness.desktop
        say(f"starting {args.launcher.name} under Wine on display {session.display}")
        launcher = harness.start(args.launcher)
        window = desktop.wait_for_window(LOGIN_WINDOW_TITLE, process=launcher)
        say(f"login window is up: {window.rect[2] - window.rect[0]} x {window.rect[3] - window.rect[1]} pixels")

        if wait_for_request(args.server_log, LOGIN_PAGE_PATH):
            say(f"the launcher's browser requested {LOGIN_PAGE_PATH} from the demo server")
        else:
            say(f"the launcher did not request {LOGIN_PAGE_PATH} within {PAGE_REQUEST_TIMEOUT} s")
        if driver:
            # The stand-in shows the login page once it has it.
            StandinBrowsers(session, driver=driver).wait_for(
                lambda b: b["pid"] == window.pid and b["document"] and not b["busy"], what="the login page shown")
        wait_until_settled(desktop)

        if args.headless:
            # The whole private screen, and the login window cut out of it with the login
            # page's frame over it (a window's own X picture would leave the frame out). On
            # the user's display only the launcher's window.
            screen = desktop.screenshot(args.pictures / "screen.png")
            pictures = [crop(screen, window.rect, args.pictures / "login-window.png"), screen]
        else:
            pictures = [desktop.screenshot(args.pictures / "login-window.png", window)]
        for picture in pictures:
            say(f"picture: {picture}")

        if driver:
            code = show_hand_off(session, desktop, launcher, window, driver, args.pictures, args.server_log)
        elif args.headless:
            say("clicking the login window's close button")
            click_close_button(session, window)
            code = launcher.wait()
        else:
            say("the launcher runs on your display; close its window (or press Ctrl+C) to end the demo")
            code = launcher.wait(timeout=None)

    if driver:
        # The prefix is the demo's own and goes with its session; this only tidies up.
        uninstall_standin(session, driver=driver)
    say(f"the launcher ended with exit code {code}")
    return 0 if code == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (HarnessError, StandinError, OSError) as error:
        say(f"error: {error}")
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
