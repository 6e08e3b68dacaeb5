"""A released launcher made another client's by `microclient-kit brand`, black box: the test
brands the shipped launcher with a skin of its own (the shipped one with another login
picture, of another size), the settings of another client (tests/fixtures/brand: another
client name, other window sizes, frame and button rectangles, another hand-off keyword), an
icon made from a PNG (four coloured quarters) and other addresses, then runs it. The login
window takes the new size and picture and lays its page over the new rectangle, the page is
the new login address, a second start is refused under the new client name, and the game
window's taskbar icon is the new icon.

The build names the kit in MC_KIT (tests/e2e/CMakeLists.txt)."""

import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib
from pathlib import Path

from game_case import GAME_WINDOW_TITLE, SOURCE_ROOT, GameTestCase
from launcher_case import SHIPPED_CLIENT_NAME, program
from login_screen import FRAME_TITLE, PAINT_TIMEOUT, LoginScreenChecks
from screen_pixels import DESKTOP_COLOUR, pixel
from standin import calls

BRAND_FIXTURES = SOURCE_ROOT / "tests" / "fixtures" / "brand"
SETTINGS = BRAND_FIXTURES / "settings-harrowgate.xml"
ICON = BRAND_FIXTURES / "quarters.png"

# What settings-harrowgate.xml says, in the login window's client coordinates.
CLIENT_NAME = "Harrowgate"
FRAME_SIZE = (860, 540)
WEB_RECT = (200, 120, 820, 500)
GAME_ADDRESS = "http://127.0.0.1:9/Client/enter?server=1&enter=harrowgate"

LOGIN_ADDRESS = "http://127.0.0.1:9/Client/login?client=harrowgate"
SERVICE_ADDRESS = "http://127.0.0.1:9/harrowgate"

# The test's login picture: one colour, with its corners cut away.
PICTURE_COLOUR = (0x9C, 0x2F, 0x5A)
CORNER = 24
OPAQUE_POINT = (100, 300)
TRANSPARENT_POINTS = ((3, 3), (FRAME_SIZE[0] - 4, FRAME_SIZE[1] - 4))

# quarters.png: clear at the top left, then red, green and blue (ARGB as X holds icons).
QUARTERS = {(0, 0): 0x00000000, (1, 0): 0xFFFF0000, (0, 1): 0xFF00FF00, (1, 1): 0xFF0000FF}


def write_png(path, width, height, rgba_at):
    """An 8-bit RGBA PNG whose pixel (x, y) is rgba_at(x, y)."""
    rows = b"".join(b"\0" + b"".join(bytes(rgba_at(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                     chunk(b"IEND", b""))


def login_picture(x, y):
    corner = (x < CORNER or x >= FRAME_SIZE[0] - CORNER) and (y < CORNER or y >= FRAME_SIZE[1] - CORNER)
    return (0, 0, 0, 0) if corner else (*PICTURE_COLOUR, 255)


def window_icons(session, x_window):
    """The pictures X holds as a window's icon (what a taskbar shows): {size: [ARGB, ...]}."""
    result = session.x_tool("xprop", "-id", x_window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    _, _, numbers = result.stdout.partition("=")
    values = [int(n) for n in numbers.replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


class BrandedLauncherTest(LoginScreenChecks, GameTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = Path(tempfile.mkdtemp(prefix="mc-brand-e2e-"))
        skin = cls.work / "skin"
        skin.mkdir()
        for source in sorted((SOURCE_ROOT / "skin").glob("*")):
            if source.suffix in (".xml", ".png"):
                shutil.copy(source, skin / source.name)
        write_png(skin / "loginBg.png", *FRAME_SIZE, login_picture)
        cls.branded = cls.work / "harrowgate.exe"
        brand = subprocess.run(
            [program("MC_KIT"), "brand", program("MC_LAUNCHER"), "-o", cls.branded, "--settings", SETTINGS,
             "--skin", skin, "--icon", ICON, "--login", LOGIN_ADDRESS, "--service", SERVICE_ADDRESS],
            capture_output=True, text=True, check=False)
        if brand.returncode != 0:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError(f"brand failed ({brand.returncode}): {brand.stdout}{brand.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.launcher = self.branded

    def check_icon(self, window, what):
        snapshot = self.desktop.snapshot(include_hidden=True).find(window.hwnd)
        self.assertTrue(snapshot and snapshot.x_window, f"{what} has an X window")
        icons = window_icons(self.session, snapshot.x_window)
        self.assertTrue(icons, f"{what} has an icon")
        for (width, height), pixels in icons.items():
            with self.subTest(window=what, size=width):
                for (right, bottom), colour in QUARTERS.items():
                    x = width // 4 + right * width // 2
                    y = height // 4 + bottom * height // 2
                    seen = pixels[y * width + x]
                    # A clear pixel is clear whatever colour it carries.
                    self.assertEqual(seen if seen >> 24 else 0, colour, f"quarter {(right, bottom)} of {width} x {height}")

    def test_the_login_window_takes_the_new_size_picture_and_page(self):
        self.paint_desktop()
        process, window = self.start_launcher(self.launcher)
        self.assertEqual((window.rect[2] - window.rect[0], window.rect[3] - window.rect[1]), FRAME_SIZE)
        frame = self.desktop.wait_for_window(FRAME_TITLE, process=process)
        self.assertEqual(frame.rect, (window.rect[0] + WEB_RECT[0], window.rect[1] + WEB_RECT[1],
                                      window.rect[0] + WEB_RECT[2], window.rect[1] + WEB_RECT[3]),
                         "the frame lies over the new rectangle")
        # Nothing listens there, so the page stays blank; the browser was sent there all the same.
        self.browsers.wait_for(lambda b: b["pid"] == window.pid and LOGIN_ADDRESS in
                               [c["url"] for c in calls(b, "IWebBrowser2::Navigate2")],
                               what="the login page's browser sent to the stamped login address")

        shot = self.artifacts / "branded-login-window.png"
        opaque = self.screen_point(window, OPAQUE_POINT)
        deadline = time.monotonic() + PAINT_TIMEOUT
        while True:
            self.desktop.screenshot(shot)
            if pixel(shot, *opaque) != DESKTOP_COLOUR or time.monotonic() > deadline:
                break
        self.assertEqual(pixel(shot, *opaque), PICTURE_COLOUR, "the new login picture")
        for point in TRANSPARENT_POINTS:
            self.assertEqual(pixel(shot, *self.screen_point(window, point)), DESKTOP_COLOUR,
                             f"the picture's cut corner at {point} shows the desktop")
        self.check_icon(window, "the login window")
        self.close_launcher(process, window)

    def test_a_second_start_is_refused_under_the_new_client_name(self):
        first, window = self.start_launcher(self.launcher)
        self.assertEqual(self.desktop.mutexes(CLIENT_NAME, SHIPPED_CLIENT_NAME),
                         {CLIENT_NAME: True, SHIPPED_CLIENT_NAME: False})
        second = self.harness.start(self.launcher)
        self.desktop.answer(self.wait_for_refusal(second))
        self.assertEqual(second.wait(), 0, "exit code of the refused start")
        self.assertTrue(first.running)
        self.close_launcher(first, window)

    def test_the_game_window_shows_the_new_icon_on_its_taskbar_button(self):
        process, login, game = self.hand_off(GAME_ADDRESS)
        game = self.desktop.wait_for(game, lambda w: w.maximized, "maximized")
        self.assertEqual(game.class_name, GAME_WINDOW_TITLE)
        self.check_icon(game, "the game window")
        box = self.ask_to_close(game, process)
        self.desktop.answer(box, key="Return")
        self.assertEqual(process.wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
