"""The login screen as a player meets it: a window shaped by its picture, with its two
buttons, over the desktop; its close button and Alt+F4 end the program at once, with exit
code 0 and no question; Return and Escape never close it; and a web frame that was closed on
its own leaves a login window that still moves and ends normally.

Keys and clicks go in through X, as a player's would. Each check that something did not
happen is followed by an action that the launcher handles after it (input is handled in
order), so the test knows the keys were dealt with before it looks."""

import ctypes
import re
import subprocess
import time
import unittest
from pathlib import Path

from launcher_case import LOGIN_WINDOW_TITLE, LauncherTestCase, program

FRAME_TITLE = "TolloWindow"

# The shipped settings (res/settings.xml), in the login window's client coordinates.
FRAME_SIZE = (1080, 623)
WEB_RECT = (308, 180, 991, 598)
MINI_RECT = (955, 139, 987, 170)
CLOSE_RECT = (986, 139, 1017, 170)

# Points where the login picture (skin/loginBg.png) is fully transparent: the corners around
# the banner and the panel.
TRANSPARENT_POINTS = ((5, 5), (1075, 5), (5, 600), (1075, 618))
# A point of the picture that is opaque and lies outside the frame's rectangle.
OPAQUE_POINT = (150, 300)

# The desktop behind the launcher: a colour that appears nowhere in the skin.
DESKTOP_COLOUR = (0x3C, 0xB0, 0x71)
BLACK = (0, 0, 0)

LOGIN_PICTURE = Path(__file__).resolve().parents[2] / "skin" / "loginBg.png"
PAINT_TIMEOUT = 30.0


def centre(rect):
    left, top, right, bottom = rect
    return ((left + right) // 2, (top + bottom) // 2)


class X11Root:
    """The X server's root window, which is the desktop the launcher's windows lie on when no
    window manager runs. Only its background colour is touched, through libX11 itself."""

    def __init__(self, display):
        self.display_name = display.encode()
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x11.XRootWindow.restype = ctypes.c_ulong
        self.x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def paint(self, rgb):
        display = self.x11.XOpenDisplay(self.display_name)
        if not display:
            raise AssertionError(f"cannot open X display {self.display_name.decode()}")
        try:
            root = self.x11.XRootWindow(display, self.x11.XDefaultScreen(display))
            red, green, blue = rgb
            # Xvfb's screen is 24-bit TrueColor: a pixel value is 0xRRGGBB.
            self.x11.XSetWindowBackground(display, root, red << 16 | green << 8 | blue)
            self.x11.XClearWindow(display, root)
            self.x11.XFlush(display)
        finally:
            self.x11.XCloseDisplay(display)


def pixel(png, x, y):
    """(red, green, blue) of one pixel of a screenshot, read by ImageMagick."""
    result = subprocess.run(
        ["/usr/bin/convert", str(png), "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
        capture_output=True, text=True, check=True)
    numbers = re.findall(r"[\d.]+", result.stdout)
    if len(numbers) < 3:
        raise AssertionError(f"cannot read pixel ({x}, {y}) of {png}: {result.stdout!r}")
    return tuple(round(float(n)) for n in numbers[:3])


def skin_pixel(x, y):
    """(red, green, blue) of the login picture as the skin holds it."""
    return pixel(LOGIN_PICTURE, x, y)


class LoginWindowTest(LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.launcher = program("MC_LAUNCHER")

    # --- helpers ---------------------------------------------------------------------------

    def screen_point(self, window, point):
        return (window.rect[0] + point[0], window.rect[1] + point[1])

    def click(self, window, point):
        x, y = self.screen_point(window, point)
        self.session.x_tool("xdotool", "mousemove", "--sync", x, y)
        self.session.x_tool("xdotool", "click", "1")

    def drag(self, window, point, dx, dy, steps=10):
        """Presses the left button at a point of the window, moves the pointer by (dx, dy) in
        steps and lets go, as a player drags."""
        x, y = self.screen_point(window, point)
        self.session.x_tool("xdotool", "mousemove", "--sync", x, y, "mousedown", "1")
        for _ in range(steps):
            self.session.x_tool("xdotool", "mousemove_relative", "--sync", "--", dx // steps, dy // steps)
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

    def frame_of(self, process):
        return self.desktop.wait_for_window(FRAME_TITLE, process=process)

    def minimize_with_its_button(self, window):
        """Clicks minbtn and waits until the window is minimized: whatever input the window got
        before the click has been handled by then."""
        self.click(window, centre(MINI_RECT))
        return self.desktop.wait_for(window, lambda w: w.minimized, "minimized by minbtn")

    # --- the look --------------------------------------------------------------------------

    def test_the_shaped_window_shows_its_buttons_over_the_desktop(self):
        root = X11Root(self.session.display)
        root.paint(DESKTOP_COLOUR)
        self.addCleanup(root.paint, BLACK)

        process, window = self.start_launcher(self.launcher)
        self.assertEqual((window.rect[2] - window.rect[0], window.rect[3] - window.rect[1]), FRAME_SIZE)
        frame = self.frame_of(process)
        self.assertEqual(frame.rect, (window.rect[0] + WEB_RECT[0], window.rect[1] + WEB_RECT[1],
                                      window.rect[0] + WEB_RECT[2], window.rect[1] + WEB_RECT[3]),
                         "the frame lies over its rectangle of the login window")

        # The picture arrives with the first paint; wait until the close button shows.
        shot = self.artifacts / "login-window.png"
        button = self.screen_point(window, centre(CLOSE_RECT))
        deadline = time.monotonic() + PAINT_TIMEOUT
        while True:
            self.desktop.screenshot(shot)
            if pixel(shot, *button) != DESKTOP_COLOUR or time.monotonic() > deadline:
                break
        print(f"\nlogin window: {shot}")

        for point in TRANSPARENT_POINTS:
            with self.subTest(transparent=point):
                self.assertEqual(pixel(shot, *self.screen_point(window, point)), DESKTOP_COLOUR,
                                 "the desktop shows through where the picture is transparent")
        self.assertEqual(pixel(shot, *self.screen_point(window, OPAQUE_POINT)), skin_pixel(*OPAQUE_POINT),
                         "the picture itself, as the skin has it")
        for name, rect in (("minbtn", MINI_RECT), ("closebtn", CLOSE_RECT)):
            with self.subTest(button=name):
                point = centre(rect)
                self.assertNotEqual(pixel(shot, *self.screen_point(window, point)), skin_pixel(*point),
                                    f"{name} is drawn over the picture")
        outside = (window.rect[0] - 20, window.rect[1] - 20)
        self.assertEqual(pixel(shot, *outside), DESKTOP_COLOUR)

        self.close_launcher(process, window)

    # --- ending it -------------------------------------------------------------------------

    def test_closebtn_and_alt_f4_end_the_program_without_a_question(self):
        endings = {
            "closebtn": lambda window: self.click(window, centre(CLOSE_RECT)),
            # The frame is the active window after start (every placement activates it); the
            # player's click on the picture makes the login window the one the keys go to.
            "Alt+F4": lambda window: self.press(self.activate(window), "alt+F4"),
        }
        for ending, end in endings.items():
            with self.case(ending=ending):
                process, window = self.start_launcher(self.launcher)
                self.frame_of(process)
                end(window)
                # A question would hold the program open: it has to end by itself.
                self.assertEqual(process.wait(), 0, f"exit code after {ending}")

    def test_return_and_escape_never_close_the_login_window(self):
        # Typed into the login window, then into the login page, which both the frame and
        # the login window see. Escape that the page leaves alone may close the frame (it
        # keeps the skinned window's Escape), never the login window.
        process, window = self.start_launcher(self.launcher)
        self.frame_of(process)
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
        self.drag(moved, centre(MINI_RECT), 0, 120)
        self.drag(moved, OPAQUE_POINT, 30, 20)
        again = self.desktop.wait_for(window, lambda w: w.rect[:2] != moved.rect[:2], "dragged again")
        self.assertEqual(again.rect[:2], (moved.rect[0] + 30, moved.rect[1] + 20),
                         "only the drag from the picture moved it")
        self.assertFalse(again.minimized)
        self.close_launcher(process, window)

    def test_a_frame_closed_on_its_own_leaves_a_working_login_window(self):
        # Alt+F4 while the frame has the keyboard closes the frame alone; the login window's
        # next moves must not reach for it.
        process, window = self.start_launcher(self.launcher)
        frame = self.frame_of(process)
        self.press(frame, "alt+F4")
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
