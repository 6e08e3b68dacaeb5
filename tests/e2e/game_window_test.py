"""The shipped launcher from the hand-off to its end: the login page sends the player on to the
game, the game window opens maximized as "tembrel" with its icon in the notification area, a
close request asks "正在游戏是否退出？", No keeps the game, and Yes ends the program with exit
code 0 and takes the icon with it.

The login page's browser is the stand-in (tests/standin), put in place of the system's for the
whole prefix while this test runs: Wine's browser never completes a page, and it is the page
that hands off. Everything else is the launcher as it ships."""

import unittest

from game_case import GAME_WINDOW_TITLE, GameTestCase


class GameWindowTest(GameTestCase):
    # --- the test --------------------------------------------------------------------------

    def test_the_game_runs_maximized_and_ends_only_when_the_player_says_yes(self):
        icons_before = len(self.tray_icons())
        process, login, game = self.hand_off()

        game = self.desktop.wait_for(game, lambda w: w.maximized, "maximized")
        self.assert_fills_the_work_area(game)
        self.assertEqual(game.owner, 0, "a window of its own on the taskbar")
        self.assertEqual(game.class_name, GAME_WINDOW_TITLE)
        self.assertEqual(self.desktop.windows(title=login.text, process=process), [], "the login window is hidden")
        self.wait_for_tray_icons(icons_before + 1)
        self.desktop.screenshot(self.artifacts / "game-window.png")

        # No: the game goes on as it was.
        box = self.ask_to_close(game, process)
        self.desktop.answer(box, key="n")
        self.desktop.wait_until_gone(box)
        still = self.desktop.snapshot().find(game.hwnd)
        self.assertTrue(process.running)
        self.assertIsNotNone(still, "the game window is still there")
        self.assertTrue(still.visible and still.maximized)
        self.assert_fills_the_work_area(still)

        # Yes (the default button): the program ends, and its icon with it.
        box = self.ask_to_close(game, process)
        self.desktop.answer(box, key="Return")
        self.assertEqual(process.wait(), 0, "exit code after a confirmed exit")
        self.wait_for_tray_icons(icons_before)


if __name__ == "__main__":
    unittest.main()
