"""The game window's tray icon across a restart of the shell (Explorer after a crash or an
update), in the shipped launcher: the shell that dies takes the icon with it, the one that
comes up tells every top-level window so ("TaskbarCreated"), and the launcher adds its icon
again, with its tip. The notification area then holds one icon of the launcher,
not none and not two, also when the message comes while the icon is still shown; after a
confirmed exit none is left.

Wine's shell cannot be restarted under a running desktop, so the test plays both halves of
the restart through win-probe: it takes the launcher's icon out of the notification area as
the dying shell would, then sends the message as the new shell would. The login page that
hands off to the game is the stand-in's (tests/standin), as in game_window_test.py."""

import unittest

from game_case import GameTestCase
from launcher_case import SHIPPED_CLIENT_NAME

IDYES_KEY = "Return"


class ShellRestartTest(GameTestCase):
    def launcher_icons(self):
        """The tray icons whose tip is the launcher's client name."""
        return [icon for icon in self.tray_icons() if icon.tip == SHIPPED_CLIENT_NAME]

    def test_the_tray_icon_comes_back_once_after_a_shell_restart(self):
        icons_before = len(self.tray_icons())
        process, login, game = self.hand_off()
        self.wait_for_tray_icons(icons_before + 1)
        self.assertEqual(len(self.launcher_icons()), 1)

        # The shell dies: the icon goes with it. The new one says so, and the launcher answers
        # before the message returns.
        self.desktop.lose_tray_icon(game)
        self.wait_for_tray_icons(icons_before)
        self.desktop.taskbar_created()
        self.assertEqual(len(self.tray_icons()), icons_before + 1, "the icon is back")
        self.assertEqual(len(self.launcher_icons()), 1, "with the client name as its tip")

        # The message again while the icon is shown (any program may send it): still one.
        self.desktop.taskbar_created()
        self.assertEqual(len(self.tray_icons()), icons_before + 1, "one icon, not two")

        # It is the game window's icon as before: a confirmed exit takes it away.
        box = self.ask_to_close(game, process)
        self.desktop.answer(box, key=IDYES_KEY)
        self.assertEqual(process.wait(), 0, "exit code after a confirmed exit")
        self.wait_for_tray_icons(icons_before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
