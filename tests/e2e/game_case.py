"""What the end-to-end tests of the game window share: the stand-in browser in place of the
system's for the whole prefix (Wine's browser never completes a page, and it is the login
page that hands off), the hand-off itself, the game window's title bar, its exit question
and its icon in Wine's notification area.

The build names the stand-in's driver in MC_STANDIN_DRIVER (tests/e2e/CMakeLists.txt)."""

import os
import sys
import time
from pathlib import Path

from launcher_case import MESSAGE_CAPTION, LauncherTestCase, program

SOURCE_ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_ROOT / "tests" / "standin"))

from standin import StandinBrowsers, install_standin, uninstall_standin  # noqa: E402

GAME_WINDOW_TITLE = "tembrel"
EXIT_QUESTION = "正在游戏是否退出？"
IDYES, IDNO = 6, 7
# An address with the shipped settings' hand-off keyword (res/settings.xml).
GAME_ADDRESS = "http://127.0.0.1:8080/Client/enter?server=1&client=1"

# The title bar of skin/playGameWindow.xml: 32 pixels high; the logo and the page title on
# the left, then a group of five 27 x 27 buttons at the right edge. Of maxbtn and
# restorebtn only one shows at a time, in the same place.
TITLE_BAR_HEIGHT = 32
TITLE_LABEL_SPAN = (30, 330)
BUTTON_SIZE = 27
BUTTONS_FROM_RIGHT = {"kefubtn": 5, "refreshbtn": 4, "minbtn": 3, "restorebtn": 2, "maxbtn": 2, "closebtn": 1}

TRAY_CLASS = "__winex11_standalone_tray"
TRAY_ICON_CLASS = "__winex11_tray_icon"
TOOLTIP_CLASS = "tooltips_class32"
TRAY_TIMEOUT = 30.0
POLL_INTERVAL = 0.2


def title_bar_button(window, name):
    """The centre of a title bar button, in the game window's own coordinates."""
    width = window.rect[2] - window.rect[0]
    left = width - BUTTONS_FROM_RIGHT[name] * BUTTON_SIZE
    return (left + BUTTON_SIZE // 2, BUTTON_SIZE // 2)


class GameTestCase(LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.launcher = program("MC_LAUNCHER")
        # The driver is built beside the window probe.
        self.driver = Path(os.environ.get("MC_STANDIN_DRIVER") or program("MC_WIN_PROBE").parent / "standin_driver.exe")
        if not self.driver.exists():
            raise AssertionError(f"no stand-in driver at {self.driver}; build the win32 tree first")
        install_standin(self.session, driver=self.driver)
        # Runs after the harness has ended the launcher: cleanups go last-in first-out.
        self.addCleanup(uninstall_standin, self.session, driver=self.driver)
        self.browsers = StandinBrowsers(self.session, driver=self.driver)

    # --- the hand-off ----------------------------------------------------------------------

    def start_login_page(self):
        """Starts the launcher; returns it, its login window and the login page's browser."""
        process, login = self.start_launcher(self.launcher)
        page = self.browsers.wait_for(lambda b: b["pid"] == login.pid, what="the login page's browser")
        return process, login, page

    def send_to_game(self, process, page, address):
        """The login page navigates to address, which the launcher must take from it."""
        answer = self.browsers.navigate(page, address)
        self.assertEqual(answer["outcome"], "cancelled", "the login page does not go to the game itself")
        return self.desktop.wait_for_window(GAME_WINDOW_TITLE, process=process)

    def hand_off(self, address=GAME_ADDRESS):
        """Starts the launcher and lets its login page send the player on to the game."""
        process, login, page = self.start_login_page()
        return process, login, self.send_to_game(process, page, address)

    def ask_to_close(self, game, process, ask=None):
        """Asks to leave the game (WM_CLOSE unless another way is given) and returns the
        question after checking it."""
        (ask or self.desktop.close)(game)
        box = self.desktop.wait_for_message_box(MESSAGE_CAPTION, process=process)
        self.assertEqual(box.message_text, EXIT_QUESTION)
        self.assertEqual(sorted(button_id for button_id, _ in box.buttons), [IDYES, IDNO])
        self.assertEqual(box.owner, game.hwnd, "the question belongs to the game window")
        return box

    # --- the notification area -------------------------------------------------------------

    def tray_icons(self):
        """The icon windows in Wine's notification area, from every program of the desktop;
        the end-to-end tests run one at a time, so only the launcher adds any meanwhile."""
        return [icon.hwnd for icon in self.tray_icon_windows()]

    def tray_icon_windows(self):
        icons = []
        for window in self.desktop.snapshot(include_hidden=True).windows:
            if window.class_name == TRAY_CLASS:
                icons += [child for child in window.children if child.class_name == TRAY_ICON_CLASS]
        return icons

    def wait_for_tray_icons(self, count, timeout=TRAY_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            icons = self.tray_icons()
            if len(icons) == count:
                return icons
            if time.monotonic() > deadline:
                self.fail(f"{len(icons)} tray icons instead of {count} after {timeout} s")
            time.sleep(POLL_INTERVAL)

    def tray_tip(self, icon):
        """The tip that the notification area shows for an icon window (None if none)."""
        for window in self.desktop.snapshot(include_hidden=True).windows:
            if window.class_name == TOOLTIP_CLASS:
                tips = self.desktop.tooltip_tips(window)
                if icon.hwnd in tips:
                    return tips[icon.hwnd]
        return None
