"""The launcher's pages as a player meets them, in the shipped launcher: a failing script on the
login page or the game page puts no box over the launcher and the page's scripts go on, while
the browser is not made silent (the page's own alert and confirm still show); Escape typed
into the login page stays the page's and leaves the login page's frame where it is; Alt+F4
there ends the program as it does on the login window, with exit code 0.

The pages are the stand-in's (tests/standin), put in place of the system's browser for the
whole prefix: it asks the launcher the engine's script-error question, takes the keyboard as
a click into the page would, and notes every key that reaches the page. Wine's own browser
has no page to click into."""

import time
import unittest

from game_case import GameTestCase
from launcher_case import LOGIN_WINDOW_TITLE
from login_screen import FRAME_TITLE
from standin import events

VK_ESCAPE = 27
KEY_TIMEOUT = 30.0
POLL_INTERVAL = 0.2


class PagesTest(GameTestCase):
    # --- helpers ---------------------------------------------------------------------------

    def keyboard_to_the_page(self, process, page):
        """Gives the login page the keyboard: the frame becomes the active window (as every
        placement of it makes it) and the player clicks into the page. Returns the frame."""
        frame = self.desktop.wait_for_window(FRAME_TITLE, process=process)
        current = self.desktop.snapshot().find(frame.hwnd)
        self.session.x_tool("xdotool", "windowfocus", "--sync", current.x_window)
        # Wine hands the X focus on to the frame from its own loop; the page's click comes after.
        deadline = time.monotonic() + KEY_TIMEOUT
        while self.desktop.snapshot().foreground != frame.hwnd:
            if time.monotonic() > deadline:
                self.fail("the login page's frame did not become the active window")
            time.sleep(POLL_INTERVAL)
        self.assertTrue(self.browsers.focus(page)["focused"], "the page has the keyboard")
        return current

    def page_keys(self, page):
        record = self.browsers.wait_for(lambda b: b["pid"] == page["pid"] and b["instance"] == page["instance"],
                                        what="the login page's browser")
        return [(entry["message"], entry["key"]) for entry in events(record, "page key")]

    def check_script_error_answer(self, page, what):
        answer = self.browsers.script_error(page)
        self.assertTrue(answer["commandTarget"], f"{what}: the host has a command target")
        self.assertEqual(answer["result"], "0x00000000", f"{what}: S_OK, the host took care of it")
        self.assertFalse(answer["boxShown"], f"{what}: no script error box")
        self.assertTrue(answer["scriptsGoOn"], f"{what}: the page's scripts go on")
        record = self.browsers.wait_for(lambda b: b["pid"] == page["pid"] and b["instance"] == page["instance"])
        self.assertFalse(record["silent"], f"{what}: not silent, so alert and confirm still show")

    # --- the tests -------------------------------------------------------------------------

    def test_a_failing_script_shows_no_box_in_either_window(self):
        process, login, page = self.start_login_page()
        self.check_script_error_answer(page, "login page")
        game = self.send_to_game(process, page, "http://127.0.0.1:8080/Client/enter?server=1&client=1")
        game_page = self.browsers.wait_for(lambda b: b["pid"] == login.pid and b["instance"] != page["instance"],
                                           what="the game page's browser")
        self.check_script_error_answer(game_page, "game page")
        self.assertIsNotNone(self.desktop.snapshot().find(game.hwnd))
        self.assertTrue(process.running)

    def test_escape_in_the_login_page_is_the_pages_and_the_frame_stays(self):
        process, login, page = self.start_login_page()
        frame = self.keyboard_to_the_page(process, page)
        self.session.x_tool("xdotool", "key", "Escape")
        # A close that the key caused would be posted while the key went down, and handled
        # before the key's release (posted messages come before input): once the page has
        # seen the release, it would have happened.
        deadline = time.monotonic() + KEY_TIMEOUT
        while ("WM_KEYUP", VK_ESCAPE) not in self.page_keys(page):
            if self.desktop.snapshot(include_hidden=True).find(frame.hwnd) is None:
                self.fail("Escape closed the login page's frame")
            if time.monotonic() > deadline:
                self.fail(f"the page never saw Escape go up; keys seen: {self.page_keys(page)}")
            time.sleep(POLL_INTERVAL)
        self.assertIn(("WM_KEYDOWN", VK_ESCAPE), self.page_keys(page), "the page gets the key")
        still = self.desktop.snapshot().find(frame.hwnd)
        self.assertIsNotNone(still, "the frame is still there")
        self.assertTrue(still.visible)
        self.assertEqual([w.hwnd for w in self.desktop.windows(title=LOGIN_WINDOW_TITLE, process=process)],
                         [login.hwnd])
        self.close_launcher(process, login)

    def test_alt_f4_in_the_login_page_ends_the_program(self):
        process, login, page = self.start_login_page()
        self.keyboard_to_the_page(process, page)
        self.session.x_tool("xdotool", "key", "alt+F4")
        # As on the login window: no question, and nothing left behind.
        self.assertEqual(process.wait(), 0, "exit code after Alt+F4 in the login page")
        self.assertEqual(self.desktop.windows(process=process), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
