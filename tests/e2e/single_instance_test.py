"""One launcher per client name: a second start while one runs is refused with a box and
leaves the running one alone; the marker is a mutex named exactly after `clientName`."""

import unittest

from launcher_case import (
    LOGIN_WINDOW_TITLE,
    OTHER_CLIENT_NAME,
    SHIPPED_CLIENT_NAME,
    LauncherTestCase,
    program,
)


class SecondStartTest(LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.launcher = program("MC_LAUNCHER")

    def test_second_start_is_refused_and_leaves_the_first_alone(self):
        # A launcher that "helpfully" brings the running one back would restore a minimised
        # window; one that merely activates it would take the foreground from the box.
        for minimized in (False, True):
            with self.case(first_minimized=minimized):
                first, window = self.start_launcher(self.launcher)
                if minimized:
                    self.desktop.minimize(window)
                before = self.desktop.wait_for(window, lambda w: w.minimized == minimized, f"minimized={minimized}")

                second = self.harness.start(self.launcher)
                box = self.wait_for_refusal(second)
                while_asking = self.desktop.snapshot()
                self.assertTrue(second.running, "the box waits for the player")
                self.assertEqual(while_asking.foreground, box.hwnd, "the box, not the first instance, is in front")
                self.assertEqual(self.desktop.windows(title=LOGIN_WINDOW_TITLE, process=second), [],
                                 "a refused start makes no login window")
                if not minimized:
                    self.desktop.screenshot(self.artifacts / "second-start-refused.png")

                self.desktop.answer(box)
                self.assertEqual(second.wait(), 0, "exit code of the refused start")

                after = self.desktop.snapshot().find(window.hwnd)
                self.assertTrue(first.running, "the first instance still runs")
                self.assertIsNotNone(after, "the first instance keeps its window")
                self.assertEqual(
                    (after.visible, after.minimized, after.maximized, after.rect),
                    (before.visible, before.minimized, before.maximized, before.rect),
                    "the first instance's window is as it was",
                )
                self.assertEqual([w.hwnd for w in self.desktop.windows(title=LOGIN_WINDOW_TITLE, process=first)],
                                 [window.hwnd])
                self.close_launcher(first, window)

    def test_start_after_the_first_has_ended_runs(self):
        # However the first instance ended, the system closed its mutex with it.
        endings = {
            "closed": lambda process, window: self.close_launcher(process, window),
            "killed": lambda process, window: process.kill(),
        }
        for ending, end in endings.items():
            with self.case(first=ending):
                first, window = self.start_launcher(self.launcher)
                end(first, window)
                self.assertEqual(self.desktop.mutexes(SHIPPED_CLIENT_NAME), {SHIPPED_CLIENT_NAME: False})

                again, window = self.start_launcher(self.launcher)
                self.close_launcher(again, window)


class ClientNameTest(LauncherTestCase):
    def test_different_client_names_run_side_by_side(self):
        shipped = program("MC_LAUNCHER")
        other = program("MC_LAUNCHER_OTHER_NAME")
        running = [self.start_launcher(shipped), self.start_launcher(other)]
        self.assertNotEqual(running[0][1].hwnd, running[1][1].hwnd)

        # Each refuses only its own second start; the other one is not disturbed.
        for executable in (shipped, other):
            with self.subTest(second_start=executable.name):
                second = self.harness.start(executable)
                self.desktop.answer(self.wait_for_refusal(second))
                self.assertEqual(second.wait(), 0)
                self.assertTrue(all(process.running for process, _ in running))

        for process, window in running:
            self.close_launcher(process, window)

    def test_empty_client_name_starts_and_marks_nothing(self):
        # The empty text goes to the system unchanged; a mutex with an empty name has no
        # name at all, so there is nothing a second start could find: both run.
        empty = program("MC_LAUNCHER_EMPTY_NAME")
        running = [self.start_launcher(empty), self.start_launcher(empty)]
        for process, window in running:
            self.close_launcher(process, window)


class MutexNameTest(LauncherTestCase):
    def test_mutex_is_named_exactly_after_the_client_name(self):
        launchers = {
            SHIPPED_CLIENT_NAME: program("MC_LAUNCHER"),
            OTHER_CLIENT_NAME: program("MC_LAUNCHER_OTHER_NAME"),
        }
        for client_name, executable in launchers.items():
            with self.case(client_name=client_name):
                process, window = self.start_launcher(executable)
                expected = {
                    client_name: True,
                    # The global namespace, shared by all logon sessions, does not hold it.
                    "Global\\" + client_name: False,
                    # The session's own namespace does: a name without prefix lives there, on
                    # Windows as in Wine.
                    "Local\\" + client_name: True,
                    # Mutex names are compared case-sensitively.
                    client_name.lower(): False,
                    client_name.upper(): False,
                }
                expected.update({name: False for name in launchers if name != client_name})
                self.assertEqual(self.desktop.mutexes(*expected), expected)

                self.close_launcher(process, window)
                self.assertEqual(self.desktop.mutexes(client_name), {client_name: False},
                                 "the mutex goes with the launcher")


if __name__ == "__main__":
    unittest.main(verbosity=2)
