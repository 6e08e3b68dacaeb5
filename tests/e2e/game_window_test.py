"""The shipped launcher from the hand-off to its end: the login page sends the player on to the
game, the game window opens maximized as "tembrel" with its icon in the notification area, a
close request asks "正在游戏是否退出？", No keeps the game, and Yes ends the program with exit
code 0 and takes the icon with it.

The login page's browser is the stand-in (tests/standin), put in place of the system's for the
whole prefix while this test runs: Wine's browser never completes a page, and it is the page
that hands off. Everything else is the launcher as it ships."""

import os
import sys
import time
import unittest
from pathlib import Path

from launcher_case import MESSAGE_CAPTION, LauncherTestCase, program

SOURCE_ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_ROOT / "tests" / "standin"))

from standin import StandinBrowsers, install_standin, uninstall_standin  # noqa: E402

GAME_WINDOW_TITLE = "tembrel"
EXIT_QUESTION = "正在游戏是否退出？"
IDYES, IDNO = 6, 7
# The shipped settings' hand-off keyword (res/settings.xml).
GAME_ADDRESS = "http://127.0.0.1:8080/Client/enter?server=1&client=1"

TRAY_CLASS = "__winex11_standalone_tray"
TRAY_ICON_CLASS = "__winex11_tray_icon"
TRAY_TIMEOUT = 30.0
POLL_INTERVAL = 0.2


class GameWindowTest(LauncherTestCase):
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

    # --- helpers ---------------------------------------------------------------------------

    def tray_icons(self):
        """The icon windows in Wine's notification area, from every program of the desktop;
        the end-to-end tests run one at a time, so only the launcher adds any meanwhile."""
        icons = []
        for window in self.desktop.snapshot(include_hidden=True).windows:
            if window.class_name == TRAY_CLASS:
                icons += [child.hwnd for child in window.children if child.class_name == TRAY_ICON_CLASS]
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

    def hand_off(self):
        """Starts the launcher and lets its login page send the player on to the game."""
        process, login = self.start_launcher(self.launcher)
        page = self.browsers.wait_for(lambda b: b["pid"] == login.pid, what="the login page's browser")
        answer = self.browsers.navigate(page, GAME_ADDRESS)
        self.assertEqual(answer["outcome"], "cancelled", "the login page does not go to the game itself")
        game = self.desktop.wait_for_window(GAME_WINDOW_TITLE, process=process)
        return process, login, game

    def ask_to_close(self, game, process):
        self.desktop.close(game)
        box = self.desktop.wait_for_message_box(MESSAGE_CAPTION, process=process)
        self.assertEqual(box.message_text, EXIT_QUESTION)
        self.assertEqual(sorted(button_id for button_id, _ in box.buttons), [IDYES, IDNO])
        self.assertEqual(box.owner, game.hwnd, "the question belongs to the game window")
        return box

    # --- the test --------------------------------------------------------------------------

    def test_the_game_runs_maximized_and_ends_only_when_the_player_says_yes(self):
        icons_before = len(self.tray_icons())
        process, login, game = self.hand_off()

        game = self.desktop.wait_for(game, lambda w: w.maximized, "maximized")
        self.assertEqual(game.owner, 0, "a window of its own on the taskbar")
        self.assertEqual(game.class_name, GAME_WINDOW_TITLE)
        self.assertEqual(self.desktop.windows(title=login.text, process=process), [], "the login window is hidden")
        self.wait_for_tray_icons(icons_before + 1)
        self.desktop.screenshot(self.artifacts / "game-window.png")

        # No: the game goes on as it was.
        box = self.ask_to_close(game, process)
        self.desktop.answer(box, key="n")
        self.desktop.wait_until_gone(box)
        still = self.desktop.snapshot().find(game.hwnd)
        self.assertTrue(process.running)
        self.assertIsNotNone(still, "the game window is still there")
        self.assertTrue(still.visible and still.maximized)

        # Yes (the default button): the program ends, and its icon with it.
        box = self.ask_to_close(game, process)
        self.desktop.answer(box, key="Return")
        self.assertEqual(process.wait(), 0, "exit code after a confirmed exit")
        self.wait_for_tray_icons(icons_before)


if __name__ == "__main__":
    unittest.main()
