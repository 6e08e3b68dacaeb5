"""What every end-to-end test of the launcher shares: the programs under test, the Wine
session, a harness that ends every program a test started, and a picture of the screen
when a test fails.

The build names the programs through the environment (tests/e2e/CMakeLists.txt):
  MC_LAUNCHER             the shipped launcher
  MC_LAUNCHER_OTHER_NAME  the launcher built with settings whose clientName is another one
  MC_LAUNCHER_EMPTY_NAME  the launcher built with an empty clientName
  MC_WIN_PROBE            win-probe.exe, the tests' window and mutex inspector
  MC_KIT                  microclient-kit of the host tree, which brands launchers
  MC_E2E_ARTIFACTS        where screenshots go
"""

import contextlib
import os
import re
import unittest
from pathlib import Path

from mcwine import Harness, WineSession

LOGIN_WINDOW_TITLE = "Valdrenne"
SHIPPED_CLIENT_NAME = "Valdrenne"
OTHER_CLIENT_NAME = "Ostmark"  # fixtures/settings-other-client-name.xml
MESSAGE_CAPTION = "提示"
ALREADY_RUNNING_TEXT = "微端已经运行了。"
IDOK = 1


def program(variable):
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest(f"{variable} is not set; run this test through ctest")
    if not Path(path).exists():
        raise AssertionError(f"{variable}={path} does not exist; build the win32 tree first")
    return Path(path)


class LauncherTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = WineSession.find()
        cls.probe = program("MC_WIN_PROBE")
        cls.artifacts = Path(os.environ.get("MC_E2E_ARTIFACTS", "e2e-artifacts"))

    def setUp(self):
        self.harness = Harness(self.session, self.probe)
        self.desktop = self.harness.desktop
        # Cleanups run last-in first-out: the picture is taken while the programs still run.
        self.addCleanup(self.harness.close)
        self.addCleanup(self._screenshot_on_failure)

    def _screenshot_on_failure(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not getattr(outcome, "success", True):
            self.save_failure_screenshot(self.id())

    def save_failure_screenshot(self, name):
        path = self.artifacts / f"{re.sub(r'[^A-Za-z0-9_.-]+', '_', name)}.png"
        try:
            self.desktop.screenshot(path)
            print(f"\nscreen at failure: {path}")
        except Exception as error:  # a picture is a help, never a second failure
            print(f"\nno screenshot: {error}")

    @contextlib.contextmanager
    def case(self, **params):
        """One row of a table of cases: a subTest that takes a picture when it fails and
        ends its programs either way, so that the next row starts on an empty desktop."""
        with self.subTest(**params):
            try:
                yield
            except BaseException:
                self.save_failure_screenshot(f"{self.id()}-{'-'.join(f'{k}={v}' for k, v in params.items())}")
                raise
            finally:
                self.harness.close()

    # --- a player's hands ------------------------------------------------------------------

    def screen_point(self, window, point):
        """A point given in a window's own coordinates, on the screen."""
        return (window.rect[0] + point[0], window.rect[1] + point[1])

    def click(self, window, point, button=1):
        """Moves the pointer to a point of the window and clicks there, through X."""
        x, y = self.screen_point(window, point)
        self.session.x_tool("xdotool", "mousemove", "--sync", x, y)
        self.session.x_tool("xdotool", "click", button)

    # --- the launcher's windows ------------------------------------------------------------

    def start_launcher(self, executable):
        """Starts a launcher and waits until its login window shows; a refusal box instead
        fails the test at once rather than after the timeout."""
        process = self.harness.start(executable)
        window = self.desktop.wait_for_window((LOGIN_WINDOW_TITLE, MESSAGE_CAPTION), process=process)
        if window.text != LOGIN_WINDOW_TITLE:
            self.fail(f"{executable.name} was refused: {window.message_text!r}")
        return process, window

    def close_launcher(self, process, window):
        """Closes the login window as its close box would; the program must end with 0."""
        self.desktop.close(window)
        self.assertEqual(process.wait(), 0, f"exit code of {process}")

    def wait_for_refusal(self, process):
        """The box that a refused second start shows, after checking what it says."""
        box = self.desktop.wait_for_message_box(MESSAGE_CAPTION, process=process)
        self.assertEqual(box.message_text, ALREADY_RUNNING_TEXT)
        self.assertEqual([button_id for button_id, _ in box.buttons], [IDOK], "MB_OK: one OK button")
        self.assertEqual(box.owner, 0, "the box has no owner window")
        return box
