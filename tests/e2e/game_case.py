"""What the end-to-end tests of the game window share: the stand-in browser in place of the
system's for the whole prefix (Wine's browser never completes a page, and it is the login
page that hands off), the hand-off itself, the game window's title bar and sizes, its exit
question and its icon in the notification area of the session's desktop (Wine's virtual
desktop `shell`, tests/harness/shell_desktop.py).

The build names the stand-in's driver in MC_STANDIN_DRIVER (tests/e2e/CMakeLists.txt)."""

import os
import sys
import time
from dataclasses import dataclass
from pathlib import Path

import shell_desktop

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

# The game window's size when it is not maximized (launcher/LauncherNames.h), centred in the
# work area.
RESTORED_SIZE = (1286, 768)

# The desktop's taskbar draws every icon itself and keeps one tooltip control with a tool
# for each: the tool's rectangle is the icon's place, its text the icon's tip. An icon taken
# away with its owner window keeps its tool, with an empty rectangle.
TRAY_CLASS = shell_desktop.TASKBAR_CLASS
TOOLTIP_CLASS = "tooltips_class32"
TRAY_TIMEOUT = 30.0
POLL_INTERVAL = 0.2


@dataclass(frozen=True)
class TrayIcon:
    """One icon in the taskbar: its tool in the taskbar's tooltip control."""

    tooltip: int
    id: int
    rect: tuple  # its place, in the taskbar's own coordinates
    tip: str

    @property
    def key(self):
        return (self.id, self.rect)


def size(window):
    return (window.rect[2] - window.rect[0], window.rect[3] - window.rect[1])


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

    # --- sizes -----------------------------------------------------------------------------

    def assert_fills_the_work_area(self, window):
        self.assertEqual(window.rect, shell_desktop.WORK_AREA, "maximized: the screen less the taskbar")

    def assert_off_the_screen(self, window):
        left, top, right, bottom = window.rect
        width, height = shell_desktop.SIZE
        self.assertTrue(right <= 0 or bottom <= 0 or left >= width or top >= height,
                        f"minimized: off the screen, not at {window.rect}")

    def assert_centred_in_the_work_area(self, window, window_size):
        """The window has that size and lies in the middle of the work area; an odd pixel
        left over may go to either side."""
        self.assertEqual(size(window), window_size)
        left, top, right, bottom = shell_desktop.WORK_AREA
        for axis, (low, high) in enumerate(((left, right), (top, bottom))):
            middle = (low + high - window_size[axis]) / 2
            self.assertLessEqual(abs(window.rect[axis] - middle), 1, f"centred in the work area: {window.rect}")

    def assert_restored(self, window):
        """Restored: 1286 x 768 in the middle of the work area."""
        self.assert_centred_in_the_work_area(window, RESTORED_SIZE)

    # --- the notification area -------------------------------------------------------------

    def tray_window(self):
        return next(w for w in self.desktop.snapshot(include_hidden=True).windows if w.class_name == TRAY_CLASS)

    def tray_icons(self):
        """The icons in the taskbar, from every program of the desktop; the end-to-end tests
        run one at a time, so only the launcher adds any meanwhile."""
        tray = self.tray_window()
        icons = []
        for window in self.desktop.snapshot(include_hidden=True).windows:
            if window.class_name == TOOLTIP_CLASS and window.owner == tray.hwnd:
                for tool in self.desktop.tooltip_tools(window):
                    rect = tuple(tool["rect"])
                    if tool["window"] == tray.hwnd and rect[0] < rect[2] and rect[1] < rect[3]:
                        icons.append(TrayIcon(window.hwnd, tool["id"], rect, tool["text"]))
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
        """The tip that the taskbar shows for an icon now (None if the icon has gone)."""
        return next((now.tip for now in self.tray_icons() if now.key == icon.key), None)
