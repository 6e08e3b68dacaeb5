"""The shipped launcher started and ended twenty times in a row, as a player opens and closes
it over a day. Every run shows its login screen and ends with exit code 0 when the player
closes it, and leaves nothing behind: no process in the session that was not there before the
runs (a launcher that hangs on, or the debugger Wine starts when a program crashes), and no
mutex that would refuse the next start. Half of the runs end from the close button, half the
way the system closes a window (Alt+F4, the taskbar's close command).

The count, not the time, bounds the test: each run waits for what it needs and no longer."""

import itertools
import unittest

from launcher_case import SHIPPED_CLIENT_NAME, LauncherTestCase, program
from wine_session import wine_processes_of

RUNS = 20
FRAME_TITLE = "TolloWindow"

# The shipped settings (res/settings.xml), in the login window's client coordinates.
CLOSE_RECT = (986, 139, 1017, 170)


def centre(rect):
    left, top, right, bottom = rect
    return ((left + right) // 2, (top + bottom) // 2)


class StartToExitSoakTest(LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.launcher = program("MC_LAUNCHER")
        self.endings = {
            "closebtn": self.click_close_button,
            "WM_CLOSE": self.desktop.close,
        }

    def click_close_button(self, window):
        x, y = window.rect[0] + centre(CLOSE_RECT)[0], window.rect[1] + centre(CLOSE_RECT)[1]
        # One xdotool call, so the server takes the move before the click; --sync would wait
        # seconds for a move that never comes when the pointer is there from an earlier run.
        self.session.x_tool("xdotool", "mousemove", x, y, "click", "1")

    def session_processes(self):
        return set(wine_processes_of(self.session.prefix))

    def run_once(self, ending):
        """One run from start to exit; its exit code."""
        process, window = self.start_launcher(self.launcher)
        # The login screen is complete once its page's frame shows over it.
        self.desktop.wait_for_window(FRAME_TITLE, process=process)
        self.endings[ending](window)
        return process.wait()

    def test_twenty_runs_from_start_to_exit_leave_nothing_behind(self):
        # The first start of a launcher in a fresh prefix brings up services of Wine's own that
        # stay for the session; the runs that count come after it.
        with self.case(run="warm-up"):
            self.assertEqual(self.run_once("WM_CLOSE"), 0)
        before = self.session_processes()

        ended = 0
        for run, ending in zip(range(1, RUNS + 1), itertools.cycle(self.endings)):
            with self.case(run=run, ending=ending):
                self.assertEqual(self.run_once(ending), 0, f"exit code of run {run}")
                self.assertEqual(self.session_processes() - before, set(), "processes left running")
                self.assertEqual(self.desktop.mutexes(SHIPPED_CLIENT_NAME), {SHIPPED_CLIENT_NAME: False},
                                 "the running-instance marker went with the launcher")
                ended += 1
        self.assertEqual(ended, RUNS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
