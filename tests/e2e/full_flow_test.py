"""The whole way through, as one player goes it, in one run of the shipped launcher: the login
screen, the hand-off to the game, the page's title in the title bar, refresh, the service
button, minimize, maximize and restore, the icon in the notification area with its tip, and
the exit through the icon's menu. Each step leaves a picture of the screen in
MC_E2E_ARTIFACTS/full_flow/NN-step.png (the README's pictures of the flow come from there).

The pages come from the demo site (demo/serve.py) on the port the launcher's stamped
addresses name, and the browser is the stand-in (tests/standin) for the whole prefix: Wine's
own browser never completes a page. The prefix's default web browser is one that only notes
the address it is asked to open. Everything else is the launcher as it ships.

Wine runs here in its virtual desktop `shell` (tests/harness/shell_desktop.py), where it
places windows as Windows does: the checks are of real sizes and places. Maximized is the
work area, minimized is off the screen, restored is 1286 x 768 in the middle of the work
area, and the icon is in the desktop's taskbar."""

import tempfile
import time
import unittest

from default_browser import RecordingDefaultBrowser
from demo_site import DemoSite
from game_case import (
    GAME_WINDOW_TITLE,
    TITLE_BAR_HEIGHT,
    TITLE_LABEL_SPAN,
    TOOLTIP_CLASS,
    GameTestCase,
    title_bar_button,
)
from launcher_case import LOGIN_WINDOW_TITLE, SHIPPED_CLIENT_NAME, program
from login_screen import FRAME_SIZE, FRAME_TITLE, LoginScreenChecks
from screen_pixels import region
from standin import calls, events

# The shipped launcher's stamped addresses (cmake/TrailerStamp.cmake) and the demo site's pages.
SITE_PORT = 8080
LOGIN_ADDRESS = "http://127.0.0.1:8080/Client/login"
SERVICE_ADDRESS = "http://127.0.0.1:8080/"
GAME_PAGE = "/Client/play?server=1&client=1"
GAME_PAGE_TITLE = "Valdrenne — Realm of Embers"
# The login page sends the player through a sign-on address that carries the game's address
# behind it; the game window gets only what begins at the first "http://".
GAME_ADDRESS = "http://127.0.0.1:8080" + GAME_PAGE
SIGN_ON_ADDRESS = "https://127.0.0.1:8080/sso/pass?next=" + GAME_ADDRESS
# What the page's script makes its title afterwards.
NEW_TITLE = "Ember Throne - realm 1, night 7"

REFRESH_COMPLETELY = 3
# Text in the title bar is drawn in #FFFBF0 over a blue bar: what is that light is text.
INK_FLOOR = 0xC8
STEP_TIMEOUT = 30.0
POLL_INTERVAL = 0.2


def ink(shot, window):
    """The points of the title label's area that are text, in the window's coordinates."""
    left, right = TITLE_LABEL_SPAN
    box = (window.rect[0] + left, window.rect[1], window.rect[0] + right, window.rect[1] + TITLE_BAR_HEIGHT)
    return {(x + left, y) for y, row in enumerate(region(shot, box)) for x, rgb in enumerate(row)
            if min(rgb) >= INK_FLOOR}


class FullFlowTest(LoginScreenChecks, GameTestCase):
    def setUp(self):
        super().setUp()
        self.pictures = self.artifacts / "full_flow"
        self.pictures.mkdir(parents=True, exist_ok=True)
        for old in self.pictures.glob("*.png"):
            old.unlink()
        self.step_numbers = {}
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.site = DemoSite(program("MC_DEMO_SERVER"), directory.name, port=SITE_PORT)
        self.addCleanup(self.site.stop)
        self.default_browser = RecordingDefaultBrowser(self.session)
        self.default_browser.install()
        self.addCleanup(self.default_browser.uninstall)
        self.paint_desktop()

    # --- helpers ---------------------------------------------------------------------------

    def picture(self, name):
        """Saves the screen as the picture of a step and returns its path. The steps are
        numbered as they come; taking a step's picture again replaces it."""
        number = self.step_numbers.setdefault(name, len(self.step_numbers) + 1)
        return self.desktop.screenshot(self.pictures / f"{number:02d}-{name}.png")

    def wait_until(self, condition, what, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(f"not {what} after {timeout} s")
            time.sleep(POLL_INTERVAL)

    def wait_for_request(self, request, count=1):
        self.wait_until(lambda: self.site.requests().count(request) >= count,
                        f"{count} x {request!r} at the demo site (it saw {self.site.requests()})")

    def browser_of(self, window):
        """The journal of the stand-in browser that lives in a window."""
        return self.browsers.wait_for(lambda b: b["root"] == window.hwnd, what=f"a browser in {window.text!r}")

    def click_button(self, game, name):
        game = self.desktop.snapshot().find(game.hwnd)
        self.click(game, title_bar_button(game, name))

    def set_game_state(self, game, name, state, check):
        """Clicks a title bar button and waits for the window state it brings."""
        self.click_button(game, name)
        return self.desktop.wait_for(game, check, f"{state} by {name}")

    # --- the flow --------------------------------------------------------------------------

    def test_from_the_login_screen_to_the_exit_through_the_tray_menu(self):
        icons_before = {icon.key for icon in self.tray_icons()}

        # 1. The login screen: shaped by its picture, centred in the work area, the login page
        #    over its rectangle and above the picture.
        process, login, page = self.start_login_page()
        self.assert_centred_in_the_work_area(login, FRAME_SIZE)
        self.wait_for_request("GET /Client/login")
        self.browsers.wait_for(lambda b: b["pid"] == login.pid and b["url"] == LOGIN_ADDRESS and not b["busy"]
                               and b["document"], what="the login page loaded")
        self.check_page_shows(login, self.picture("login-screen"))
        self.check_login_screen(process, login, self.picture("login-screen"))

        # 2. The hand-off: the sign-on navigation is cancelled and the game opens on the address
        #    behind it, maximized; the login screen goes.
        game = self.send_to_game(process, page, SIGN_ON_ADDRESS)
        game = self.desktop.wait_for(game, lambda w: w.maximized, "maximized")
        self.assert_fills_the_work_area(game)
        self.assertEqual(game.class_name, GAME_WINDOW_TITLE)
        self.assertEqual(game.owner, 0, "a window of its own on the taskbar")
        for title in (LOGIN_WINDOW_TITLE, FRAME_TITLE):
            self.assertEqual(self.desktop.windows(title=title, process=process), [], f"{title} is hidden")
        game_page = self.browser_of(game)
        addresses = [c["url"] for c in calls(game_page, "IWebBrowser2::Navigate2") if c["url"] != "about:blank"]
        self.assertEqual(addresses, [GAME_ADDRESS], "the game page opens what follows the sign-on part")
        self.wait_for_request(f"GET {GAME_PAGE}")
        self.browsers.wait_for(lambda b: b["root"] == game.hwnd and b["document"] and not b["busy"],
                               what="the game page loaded")
        # The page's own title shows in the title bar once it has loaded.
        page_title_ink = self.wait_until(lambda: ink(self.picture("game-window"), game), "the page title drawn")

        # 3. The page changes its title: the title bar shows the new one; the taskbar's text stays.
        answer = self.browsers.set_title(game_page, NEW_TITLE)
        self.assertEqual(answer["outcome"], "title")
        journal = self.browser_of(game)
        change = events(journal, "TitleChange")[-1]["seq"]
        self.assertIn(NEW_TITLE, [c["title"] for c in calls(journal, "IHTMLDocument2::get_title") if c["seq"] > change],
                      "the game window read the new title")
        self.wait_until(lambda: ink(self.picture("new-title"), game) not in (set(), page_title_ink),
                        "the new title drawn")
        self.assertEqual(self.desktop.snapshot().find(game.hwnd).text, GAME_WINDOW_TITLE)

        # 4. Refresh: the page is fetched again, caches bypassed.
        self.click_button(game, "refreshbtn")
        self.wait_for_request(f"GET {GAME_PAGE}", count=2)
        refreshes = calls(self.browser_of(game), "IWebBrowser2::Refresh2")
        self.assertEqual([c.get("level") for c in refreshes], [REFRESH_COMPLETELY])
        self.picture("refreshed")

        # 5. The service button opens the service address in the default browser.
        self.click_button(game, "kefubtn")
        self.assertEqual(self.default_browser.wait_for_address(), SERVICE_ADDRESS)
        self.assertNotIn("GET /", self.site.requests(), "the launcher itself does not open the service page")
        self.picture("service-page-opened")

        # 6. Restore, maximize and minimize with the title bar's buttons; each time restore it
        #    from the taskbar, which brings the window back as it was before.
        restored = self.set_game_state(game, "restorebtn", "restored", lambda w: not w.maximized and not w.minimized)
        self.assert_restored(restored)
        self.picture("restored")
        minimized = self.set_game_state(game, "minbtn", "minimized", lambda w: w.minimized)
        self.assert_off_the_screen(minimized)
        self.desktop.restore(game)
        self.assert_restored(self.desktop.wait_for(game, lambda w: not w.minimized, "restored again"))
        maximized = self.set_game_state(game, "maxbtn", "maximized", lambda w: w.maximized)
        self.assert_fills_the_work_area(maximized)
        self.picture("maximized")
        minimized = self.set_game_state(game, "minbtn", "minimized", lambda w: w.minimized)
        self.assert_off_the_screen(minimized)
        self.picture("minimized")
        self.desktop.restore(game)
        game = self.desktop.wait_for(game, lambda w: w.maximized and not w.minimized, "maximized again")
        self.assert_fills_the_work_area(game)
        self.assertTrue(process.running)

        # 7. The icon in the taskbar carries the client name as its tip.
        icon = self.wait_until(lambda: [i for i in self.tray_icons() if i.key not in icons_before],
                               "a new tray icon")[0]
        tray = self.tray_window()
        spot = ((icon.rect[0] + icon.rect[2]) // 2, (icon.rect[1] + icon.rect[3]) // 2)
        x, y = self.screen_point(tray, spot)
        self.assertEqual(self.tray_tip(icon), SHIPPED_CLIENT_NAME)

        def hovered_tip_shows():
            # The taskbar shows a tip for a pointer that has moved onto the icon and rests
            # there; one that was already resting on it (or whose motion came while the desktop
            # was busy) is moved off and on again.
            if any(w.class_name == TOOLTIP_CLASS for w in self.desktop.snapshot().windows):
                return True
            self.session.x_tool("xdotool", "mousemove", "--sync", x, y - 40)
            self.session.x_tool("xdotool", "mousemove", "--sync", x, y)
            time.sleep(1.5)
            return any(w.class_name == TOOLTIP_CLASS for w in self.desktop.snapshot().windows)

        self.wait_until(hovered_tip_shows, "the tip shown")
        self.picture("tray-icon-tip")

        # 8. Its menu's exit command asks the question; Yes ends the program.
        self.click(tray, spot, button=3)
        menu = self.desktop.wait_for_window("", process=process, class_name="#32768")
        self.picture("tray-menu")
        # Two items of equal height, "显示游戏界面" (40006) over "退出游戏" (40007).
        exit_item = ((menu.rect[2] - menu.rect[0]) // 2, (menu.rect[3] - menu.rect[1]) * 3 // 4)
        box = self.ask_to_close(game, process, ask=lambda _: self.click(menu, exit_item))
        self.picture("exit-question")
        self.desktop.answer(box, key="Return")
        self.assertEqual(process.wait(), 0, "exit code after a confirmed exit")

        # 9. Nothing is left: no window of the program, no icon.
        self.wait_until(lambda: {i.key for i in self.tray_icons()} == icons_before, "the icon gone")
        left = [w for w in self.desktop.snapshot(include_hidden=True).windows if w.pid == login.pid]
        self.assertEqual(left, [], "no window of the launcher is left")
        self.picture("ended")


if __name__ == "__main__":
    unittest.main(verbosity=2)
