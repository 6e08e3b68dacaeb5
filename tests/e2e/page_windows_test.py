"""What the launcher does for the pages it shows, through the real executable under Wine: a
page's new window opens in a popup window of the launcher, which its page or the player
closes without a question and which goes when the program ends; a login page that cannot be
loaded gets the launcher's error page, whose retry button brings the page back once the
server is there again.

With the stand-in browser (tests/standin) a test makes the page open, place and close its
window and follow the error page's link. With Wine's own browser, which loads no page at all
(it reports NavigateError for every one, the blank page included), the launcher must show its
error page once and stop there: the server sees one request for the login page per start.

Each test serves the demo site on a port of its own and runs a copy of the unstamped
launcher whose URL trailer names that port, so it needs no fixed port."""

import re
import shutil
import socket
import tempfile
import time
import unittest
from pathlib import Path

from demo_site import DemoSite
from game_case import GameTestCase
from launcher_case import MESSAGE_CAPTION, LauncherTestCase, program
from login_screen import FRAME_TITLE
from standin import events

POPUP_CLASS = "MicroClientPagePopup"
MESSAGE_BOX_CLASS = "#32770"
LOGIN_PATH = "/Client/login"
LOGIN_TITLE = "Valdrenne — 登录"
SUPPORT_TITLE = "Valdrenne — 客服中心 Player Support"
ERROR_TEXT = "无法连接到服务器，请检查网络后重试"
POLL_INTERVAL = 0.25
STEP_TIMEOUT = 30.0
# After the launcher has shown its error page under Wine's browser: long enough for a loop to
# show itself many times over (each round would take a few milliseconds).
SETTLE_SECONDS = 3.0
NAVIGATE2_TRACE = re.compile(r'WebBrowser_Navigate2 .*?\{VT_BSTR: L"([^"]*)"\}')


def stamped_launcher(directory, origin):
    """A copy of the unstamped launcher whose URL trailer names origin's pages: the trailer is
    the text behind the last section, and the unstamped file ends there."""
    target = Path(directory) / "microclient.exe"
    shutil.copyfile(program("MC_LAUNCHER_UNSTAMPED"), target)
    trailer = f"{origin}{LOGIN_PATH}|{origin}/".encode() + b"\0"
    size = target.stat().st_size + len(trailer)
    with open(target, "ab") as file:
        file.write(trailer + b"\0" * (-size % 8))
    return target


def free_origin():
    """http://127.0.0.1:PORT with a port nothing listens on now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{probe.getsockname()[1]}"


def login_requests(site):
    return [request for request in site.requests() if request == f"GET {LOGIN_PATH}"]


class PagePopupTest(GameTestCase):
    def setUp(self):
        super().setUp()
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.directory = Path(directory.name)
        self.origin = free_origin()
        self.launcher = stamped_launcher(self.directory, self.origin)

    def serve(self):
        site = DemoSite(program("MC_DEMO_SERVER"), self.directory, port=int(self.origin.rsplit(":", 1)[1]))
        self.addCleanup(site.stop)
        return site

    def login_page(self, login, condition=lambda b: True):
        return self.browsers.wait_for(lambda b: b["pid"] == login.pid and b["instance"] == 1 and condition(b),
                                      what="the login page's browser")

    def open_popup(self, process, opener, url, title):
        answer = self.browsers.open_window(opener, url)
        self.assertEqual(answer["outcome"], "opened", answer)
        popup = self.desktop.wait_for_window(title, process=process, class_name=POPUP_CLASS)
        browser = self.browsers.wait_for(
            lambda b: b["pid"] == opener["pid"] and b["instance"] == answer["newInstance"], what="the popup's browser")
        return popup, browser

    def no_message_box(self, process):
        self.assertEqual(self.desktop.windows(class_name=MESSAGE_BOX_CLASS, process=process), [])

    def test_a_popup_stays_in_the_launcher_and_closes_without_a_question(self):
        self.serve()
        process, login = self.start_launcher(self.launcher)
        page = self.login_page(login, lambda b: b["url"].endswith(LOGIN_PATH) and not b["busy"])
        frame = self.desktop.wait_for_window(FRAME_TITLE, process=process)

        # The login page opens the support page in a window: a popup of the launcher, owned by
        # the page's frame, 1024 x 768, titled by its page, with the page's own browser in it.
        popup, browser = self.open_popup(process, page, self.origin + "/", SUPPORT_TITLE)
        self.assertEqual(popup.owner, frame.hwnd)
        self.assertEqual((popup.rect[2] - popup.rect[0], popup.rect[3] - popup.rect[1]), (1024, 768))
        self.assertEqual(browser["root"], popup.hwnd)
        self.assertEqual(browser["opener"], page["instance"], "window.opener is the login page")
        self.assertTrue(browser["registerAsBrowser"])

        # Its page places it.
        self.browsers.set_window_rect(browser, left=100, top=50, width=640, height=480)
        popup = self.desktop.wait_for(popup, lambda w: w.rect[:2] == (100, 50), "placed at (100, 50)")
        self.assertTrue(640 < popup.rect[2] - popup.rect[0] < 700, popup.rect)
        self.assertTrue(480 < popup.rect[3] - popup.rect[1] < 560, popup.rect)
        self.desktop.screenshot(self.artifacts / "page-popup.png")

        # Its page closes it (window.close()); the player closes the next one.
        self.assertEqual(self.browsers.close_window(browser)["cancel"], -1)
        self.desktop.wait_until_gone(popup)
        popup, _ = self.open_popup(process, page, self.origin + "/", SUPPORT_TITLE)
        self.desktop.close(popup)
        self.desktop.wait_until_gone(popup)
        self.no_message_box(process)
        self.assertTrue(process.running)

        # Popups left open when the program ends go with it (they lie over the login window's
        # close button, so the login window is closed as Alt+F4 would close it).
        self.open_popup(process, page, self.origin + "/", SUPPORT_TITLE)
        self.open_popup(process, page, "about:blank", "about:blank")
        self.close_launcher(process, login)
        self.assertEqual(self.desktop.windows(class_name=POPUP_CLASS), [])

    def test_the_error_page_retries_the_login_page_once_the_server_is_back(self):
        # Nothing listens yet.
        process, login = self.start_launcher(self.launcher)
        page = self.login_page(login, lambda b: ERROR_TEXT in ((b["document"] or {}).get("written") or ""))
        error = [e for e in events(page, "NavigateError") if e["url"] == self.origin + LOGIN_PATH]
        self.assertEqual(len(error), 1, page["calls"])
        self.assertEqual(error[0]["cancel"], -1, "the engine's own error page is cancelled")
        self.assertEqual(page["url"], "about:blank")

        site = self.serve()
        answer = self.browsers.follow_link(page, "retry")
        self.assertEqual(answer["outcome"], "complete", answer)
        self.assertEqual(answer["url"], self.origin + LOGIN_PATH)
        self.assertEqual(answer["title"], LOGIN_TITLE)
        self.assertEqual(len(login_requests(site)), 1)
        self.close_launcher(process, login)


class WineBrowserErrorPageTest(LauncherTestCase):
    """Wine's own browser: no stand-in is registered in the prefix while this runs."""

    def navigations(self, trace):
        return NAVIGATE2_TRACE.findall(trace.read_text(errors="replace")) if trace.exists() else []

    def test_the_error_page_shows_once_and_the_server_is_asked_once_per_start(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        folder = Path(directory.name)
        origin = free_origin()
        launcher = stamped_launcher(folder, origin)
        site = DemoSite(program("MC_DEMO_SERVER"), folder, port=int(origin.rsplit(":", 1)[1]))
        self.addCleanup(site.stop)
        for start in range(1, 3):
            with self.subTest(start=start):
                # Wine's browser says what it is asked to open on its trace channel.
                trace = folder / f"ieframe-{start}.log"
                with open(trace, "w") as output:
                    process = self.harness.start(launcher, env={"WINEDEBUG": "trace+ieframe"}, stderr=output)
                login = self.desktop.wait_for_window("Valdrenne", process=process)
                # The blank page, the login page (which fails), then the blank page that the
                # error page is written into, which fails too under this engine.
                expected = ["about:blank", origin + LOGIN_PATH, "about:blank"]
                deadline = time.monotonic() + STEP_TIMEOUT
                while self.navigations(trace) != expected and time.monotonic() < deadline:
                    time.sleep(POLL_INTERVAL)
                self.assertEqual(self.navigations(trace), expected)
                time.sleep(SETTLE_SECONDS)
                self.assertEqual(self.navigations(trace), expected, "nothing more is opened")
                self.assertEqual(len(login_requests(site)), start, site.requests())
                self.assertEqual(self.desktop.windows(title=MESSAGE_CAPTION, process=process), [])
                self.close_launcher(process, login)


if __name__ == "__main__":
    unittest.main(verbosity=2)
