"""The login screen as a player meets it: a window shaped by its picture, with its two
buttons, over the desktop; its close button and Alt+F4 end the program at once, with exit
code 0 and no question, and so does Alt+F4 while the login page's frame has the keyboard;
Return and Escape close neither the login window nor the frame; and a web frame that was
closed on its own leaves a login window that still moves and ends normally.

Keys and clicks go in through X, as a player's would. Each check that something did not
happen is followed by an action that the launcher handles after it (input is handled in
order), so the test knows the keys were dealt with before it looks."""

import time
import unittest

from launcher_case import LOGIN_WINDOW_TITLE, LauncherTestCase, program
from login_screen import (
    CLOSE_RECT,
    FRAME_TITLE,
    MINI_RECT,
    OPAQUE_POINT,
    PAINT_TIMEOUT,
    WEB_RECT,
    LoginScreenChecks,
    centre,
)


class LoginWindowTest(LoginScreenChecks, LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.launcher = program("MC_LAUNCHER")

    # --- helpers ---------------------------------------------------------------------------

    def drag(self, window, point, dx, dy, steps=10, follows=True):
        """Presses the left button at a point of the window, moves the pointer by (dx, dy) in
        steps and lets go, as a player drags. When the window follows the pointer, each step
        waits until it has: Wine turns a pointer event into a screen point by where it has the
        window at the time it reads the event, so an event the X server made before the
        window's last move would be read a step off, and the window would go one step too far."""
        x, y = self.screen_point(window, point)
        self.session.x_tool("xdotool", "mousemove", "--sync", x, y, "mousedown", "1")
        step = (dx // steps, dy // steps)
        for number in range(1, steps + 1):
            self.session.x_tool("xdotool", "mousemove_relative", "--sync", "--", *step)
            if follows:
                place = (window.rect[0] + number * step[0], window.rect[1] + number * step[1])
                self.desktop.wait_for(window, lambda w, place=place: w.rect[:2] == place, f"dragged to {place}")
        self.session.x_tool("xdotool", "mouseup", "1")

    def activate(self, window, point=OPAQUE_POINT):
        """Clicks the window where nothing reacts to a click, as a player gives it the keyboard.
        Without a window manager this is what makes it the active window."""
        self.click(window, point)
        deadline = time.monotonic() + PAINT_TIMEOUT
        while True:
            snapshot = self.desktop.snapshot()
            if snapshot.foreground == window.hwnd:
                return snapshot.find(window.hwnd)
            if time.monotonic() > deadline:
                self.fail(f"{window.text!r} did not become the active window")
            time.sleep(0.2)

    def press(self, window, key):
        """Types a key with the window's X window focused. Wine may give a window a new X
        window once it has been painted, so the window is looked up afresh first."""
        current = self.desktop.snapshot().find(window.hwnd)
        if current is None:
            self.fail(f"{window.text!r} went away before {key} could be typed into it")
        self.desktop.press(current, key)

    def minimize_with_its_button(self, window):
        """Clicks minbtn and waits until the window is minimized: whatever input the window got
        before the click has been handled by then."""
        self.click(window, centre(MINI_RECT))
        return self.desktop.wait_for(window, lambda w: w.minimized, "minimized by minbtn")

    # --- the look --------------------------------------------------------------------------

    def test_the_shaped_window_shows_its_buttons_over_the_desktop(self):
        self.paint_desktop()
        process, window = self.start_launcher(self.launcher)
        shot = self.artifacts / "login-window.png"
        self.check_login_screen(process, window, shot)
        print(f"\nlogin window: {shot}")
        self.close_launcher(process, window)

    # --- ending it -------------------------------------------------------------------------

    def test_closebtn_and_alt_f4_end_the_program_without_a_question(self):
        endings = {
            "closebtn": lambda window, frame: self.click(window, centre(CLOSE_RECT)),
            # The frame is the active window after start (every placement activates it); the
            # player's click on the picture makes the login window the one the keys go to.
            "Alt+F4": lambda window, frame: self.press(self.activate(window), "alt+F4"),
            # Left so, the keys go to the frame: Alt+F4 there is the close command of the whole
            # login screen, not of the frame alone.
            "Alt+F4 on the frame": lambda window, frame: self.press(frame, "alt+F4"),
        }
        for ending, end in endings.items():
            with self.case(ending=ending):
                process, window = self.start_launcher(self.launcher)
                end(window, self.frame_of(process))
                # A question would hold the program open: it has to end by itself.
                self.assertEqual(process.wait(), 0, f"exit code after {ending}")

    def test_return_and_escape_never_close_the_login_window(self):
        # Typed into the frame (the active window after start: every placement activates
        # it), into the login window, then into the login page, which both the frame and the
        # login window see. Neither closes on them (tests/e2e/pages_test.py types into a page
        # that shows it got the keys).
        process, window = self.start_launcher(self.launcher)
        frame = self.frame_of(process)
        for key in ("Return", "Escape"):
            self.press(frame, key)
        self.activate(window)
        for key in ("Return", "Escape"):
            self.press(window, key)
        self.click(window, centre(WEB_RECT))
        for key in ("Return", "Escape"):
            self.session.x_tool("xdotool", "key", key)
        self.minimize_with_its_button(window)
        self.assertTrue(process.running)
        self.assertEqual([w.hwnd for w in self.desktop.windows(title=LOGIN_WINDOW_TITLE, process=process)],
                         [window.hwnd])
        self.assertIsNotNone(self.desktop.snapshot(include_hidden=True).find(frame.hwnd), "the frame stays")
        self.close_launcher(process, window)

    # --- moving it -------------------------------------------------------------------------

    def test_it_drags_everywhere_but_its_buttons_and_the_frame_follows(self):
        process, window = self.start_launcher(self.launcher)
        frame = self.frame_of(process)
        offset = (frame.rect[0] - window.rect[0], frame.rect[1] - window.rect[1])

        self.drag(window, OPAQUE_POINT, -100, -50)
        moved = self.desktop.wait_for(window, lambda w: w.rect[:2] == (window.rect[0] - 100, window.rect[1] - 50),
                                      "dragged by (-100, -50)")
        followed = self.desktop.snapshot().find(frame.hwnd)
        self.assertEqual(followed.rect, (moved.rect[0] + offset[0], moved.rect[1] + offset[1],
                                         moved.rect[0] + offset[0] + WEB_RECT[2] - WEB_RECT[0],
                                         moved.rect[1] + offset[1] + WEB_RECT[3] - WEB_RECT[1]))

        # Pressed on a button, the pointer takes no window along; let go elsewhere, the
        # button does nothing. The drag after it shows that the first one was handled.
        self.drag(moved, centre(MINI_RECT), 0, 120, follows=False)
        self.drag(moved, OPAQUE_POINT, 30, 20)
        again = self.desktop.wait_for(window, lambda w: w.rect[:2] != moved.rect[:2], "dragged again")
        self.assertEqual(again.rect[:2], (moved.rect[0] + 30, moved.rect[1] + 20),
                         "only the drag from the picture moved it")
        self.assertFalse(again.minimized)
        self.close_launcher(process, window)

    def test_a_frame_closed_on_its_own_leaves_a_working_login_window(self):
        # A WM_CLOSE that reaches the frame itself (from another program, say) closes the
        # frame alone; the login window's next moves must not reach for it.
        process, window = self.start_launcher(self.launcher)
        frame = self.frame_of(process)
        self.desktop.close(frame)
        self.desktop.wait_until_gone(frame)

        self.drag(window, OPAQUE_POINT, 40, 40)
        moved = self.desktop.wait_for(window, lambda w: w.rect[:2] == (window.rect[0] + 40, window.rect[1] + 40),
                                      "dragged by (40, 40)")
        self.minimize_with_its_button(moved)
        self.assertTrue(process.running, "moves and a minimize after the frame has gone")
        self.assertEqual(self.desktop.windows(title=FRAME_TITLE, process=process), [])
        self.close_launcher(process, window)


if __name__ == "__main__":
    unittest.main(verbosity=2)
