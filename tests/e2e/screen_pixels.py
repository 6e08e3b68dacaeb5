"""The X screen as the end-to-end tests see it: the desktop behind the launcher's windows,
which a test may paint in a colour of its own, and the pixels of its screenshots."""

import ctypes
import re
import subprocess

import shell_desktop

# The desktop behind the launcher: a colour that appears nowhere in the skin. The session's
# desktop (Wine's virtual desktop, shell_desktop.py) is drawn in it.
DESKTOP_COLOUR = shell_desktop.BACKGROUND
BLACK = (0, 0, 0)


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


def region(png, box):
    """The pixels of a screenshot inside box (left, top, right, bottom), as rows of
    (red, green, blue), read by ImageMagick in one go."""
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    raw = subprocess.run(
        ["/usr/bin/convert", str(png), "-crop", f"{width}x{height}+{left}+{top}", "+repage",
         "-depth", "8", "rgb:-"],
        capture_output=True, check=True).stdout
    if len(raw) != width * height * 3:
        raise AssertionError(f"cannot read {box} of {png}: {len(raw)} bytes")
    return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
