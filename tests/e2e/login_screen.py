"""The login screen that the shipped settings (res/settings.xml) and picture (skin/loginBg.png)
make, and the checks of its look that more than one test makes: the window's size, the web
frame over its rectangle, the desktop through the picture's transparent parts, the picture
itself and its two buttons drawn over it."""

import time
from pathlib import Path

from screen_pixels import BLACK, DESKTOP_COLOUR, X11Root, pixel, region

FRAME_TITLE = "TolloWindow"

# The shipped settings, in the login window's client coordinates.
FRAME_SIZE = (1080, 623)
WEB_RECT = (308, 180, 991, 598)
MINI_RECT = (955, 139, 987, 170)
CLOSE_RECT = (986, 139, 1017, 170)

# Points where the login picture is fully transparent: the corners around the banner and
# the panel.
TRANSPARENT_POINTS = ((5, 5), (1075, 5), (5, 600), (1075, 618))
# A point of the picture that is opaque and lies outside the frame's rectangle.
OPAQUE_POINT = (150, 300)

LOGIN_PICTURE = Path(__file__).resolve().parents[2] / "skin" / "loginBg.png"
PAINT_TIMEOUT = 30.0

# What the stand-in browser (tests/standin/PageView.cpp) paints of a page: its background and
# its banner; its few lines of text cover the rest. The page shows when the frame's
# rectangle is at least this much of them.
STANDIN_PAGE_COLOURS = {(0xF4, 0xF6, 0xF9), (0xDD, 0xE4, 0xEE)}
PAGE_SHARE = 0.9


def centre(rect):
    left, top, right, bottom = rect
    return ((left + right) // 2, (top + bottom) // 2)


def skin_pixel(x, y):
    """(red, green, blue) of the login picture as the skin holds it."""
    return pixel(LOGIN_PICTURE, x, y)


class LoginScreenChecks:
    """For a LauncherTestCase: check_login_screen wants the desktop painted (paint_desktop)."""

    def paint_desktop(self):
        """The desktop shows DESKTOP_COLOUR until the test ends: the session's desktop is
        drawn in it (shell_desktop.py), and the X root behind that desktop takes it too."""
        root = X11Root(self.session.display)
        root.paint(DESKTOP_COLOUR)
        self.addCleanup(root.paint, BLACK)

    def page_share(self, shot, window):
        """How much of the login window's loginWebRect shows the stand-in's page (0 to 1)."""
        box = (window.rect[0] + WEB_RECT[0], window.rect[1] + WEB_RECT[1],
               window.rect[0] + WEB_RECT[2], window.rect[1] + WEB_RECT[3])
        pixels = [rgb for row in region(shot, box) for rgb in row]
        return sum(rgb in STANDIN_PAGE_COLOURS for rgb in pixels) / len(pixels)

    def check_page_shows(self, window, shot):
        """The stand-in's login page shows over loginWebRect, above the login picture; leaves
        the screenshot it looked at in shot."""
        deadline = time.monotonic() + PAINT_TIMEOUT
        while True:
            self.desktop.screenshot(shot)
            share = self.page_share(shot, window)
            if share >= PAGE_SHARE or time.monotonic() > deadline:
                break
        self.assertGreaterEqual(share, PAGE_SHARE, f"the login page over loginWebRect ({shot})")

    def frame_of(self, process):
        return self.desktop.wait_for_window(FRAME_TITLE, process=process)

    def check_login_screen(self, process, window, shot):
        """Checks the login window and its frame as they show, and leaves the screenshot it
        looked at in shot."""
        self.assertEqual((window.rect[2] - window.rect[0], window.rect[3] - window.rect[1]), FRAME_SIZE)
        frame = self.frame_of(process)
        self.assertEqual(frame.rect, (window.rect[0] + WEB_RECT[0], window.rect[1] + WEB_RECT[1],
                                      window.rect[0] + WEB_RECT[2], window.rect[1] + WEB_RECT[3]),
                         "the frame lies over its rectangle of the login window")

        # The picture arrives with the first paint; wait until the close button shows.
        button = self.screen_point(window, centre(CLOSE_RECT))
        deadline = time.monotonic() + PAINT_TIMEOUT
        while True:
            self.desktop.screenshot(shot)
            if pixel(shot, *button) != DESKTOP_COLOUR or time.monotonic() > deadline:
                break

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
        return frame
