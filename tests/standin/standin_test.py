#!/usr/bin/env python3
"""The stand-in browser and the demo site, tested under Wine.

Registers the stand-in in the session's prefix (install_standin), serves the demo site with
demo/serve.py, runs standin_browser_test.exe against both (a host of its own in one process,
standin_driver.exe from another) and puts the system's browser back (uninstall_standin).

Run by CTest (tests/standin/CMakeLists.txt), which names the programs in MC_STANDIN_DRIVER,
MC_STANDIN_TEST and MC_DEMO_SERVER and the Wine session in MC_WINE_SESSION.
"""

import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from demo_site import SERVER_TIMEOUT, DemoSite  # noqa: E402
from mcwine import WineSession  # noqa: E402
from standin import (  # noqa: E402
    StandinBrowsers,
    StandinError,
    install_standin,
    registered_server,
    uninstall_standin,
)

TEST_TIMEOUT = 240


def required_path(variable):
    value = os.environ.get(variable)
    if not value:
        raise unittest.SkipTest(f"{variable} is not set; run this test through ctest")
    path = Path(value)
    if not path.exists():
        raise AssertionError(f"{variable}={path} does not exist; build the win32 tree first")
    return path


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def fetch(url):
    """(status, content type, body) without following redirects."""
    opener = urllib.request.build_opener(NoRedirect)
    try:
        with opener.open(url, timeout=SERVER_TIMEOUT) as response:
            return response.status, response.headers.get("Content-Type"), response.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type"), error.read().decode("utf-8", "replace")


class DemoSiteTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.site = DemoSite(required_path("MC_DEMO_SERVER"), self.directory.name)
        self.addCleanup(self.site.stop)

    def test_the_launchers_addresses_are_pages_without_redirects(self):
        for path, title in [
            ("/Client/login", "<title>Valdrenne — 登录</title>"),
            ("/Client/play?server=1&client=1", "<title>Valdrenne — Realm of Embers</title>"),
            ("/", "<title>Valdrenne — 客服中心 Player Support</title>"),
        ]:
            with self.subTest(path=path):
                status, content_type, body = fetch(self.site.origin + path)
                self.assertEqual(status, 200)
                self.assertEqual(content_type, "text/html; charset=utf-8")
                self.assertIn(title, body)

    def test_the_play_link_is_absolute_and_carries_the_hand_off_keyword(self):
        _, _, body = fetch(self.site.origin + "/Client/login")
        self.assertIn(f'href="{self.site.origin}/Client/play?server=1&amp;client=1"', body)
        self.assertNotIn("{{origin}}", body)

    def test_nothing_outside_the_site_is_served(self):
        for path in ["/no-such-page", "/../serve.py", "/%2e%2e/serve.py", "/assets/../../serve.py"]:
            with self.subTest(path=path):
                self.assertEqual(fetch(self.site.origin + path)[0], 404)

    def test_every_request_is_logged_and_sigterm_ends_the_server_cleanly(self):
        fetch(self.site.origin + "/Client/login")
        fetch(self.site.origin + "/Client/play?server=1&client=1")
        self.assertEqual(self.site.requests(), ["GET /Client/login", "GET /Client/play?server=1&client=1"])
        self.assertEqual(self.site.stop(), 0)


class StandinBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = WineSession.find()
        cls.driver = required_path("MC_STANDIN_DRIVER")
        cls.test_program = required_path("MC_STANDIN_TEST")
        cls.server_script = required_path("MC_DEMO_SERVER")

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        # Whatever happens, the prefix gets the system's browser back.
        self.addCleanup(uninstall_standin, self.session, self.driver)

    def test_stands_in_for_the_web_browser_class_until_uninstalled(self):
        system_browser = registered_server(self.session)
        self.assertTrue(system_browser and system_browser.lower().endswith("ieframe.dll"), system_browser)

        dll = install_standin(self.session, self.driver)
        self.assertTrue(dll.lower().endswith("\\standin_browser.dll"), dll)
        self.assertEqual(registered_server(self.session), dll)
        # A second registration (a test run that died before it cleaned up) changes nothing.
        self.assertEqual(install_standin(self.session, self.driver), dll)
        self.assertEqual(registered_server(self.session), dll)

        site = DemoSite(self.server_script, self.directory.name)
        self.addCleanup(site.stop)
        result = subprocess.run(
            ["wine", str(self.test_program)],
            env=self.session.environment({"MC_STANDIN_SITE": site.origin}),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=TEST_TIMEOUT,
        )
        self.assertEqual(result.returncode, 0, result.stdout[-6000:] + result.stderr[-2000:])
        self.assertNotIn("[  SKIPPED ]", result.stdout, "every case ran against the demo site")
        # The stand-in asks the server for its pages, as the system's browser does.
        self.assertIn("GET /Client/play?server=1&client=1", site.requests())

        # Its browsers went with the program that made them.
        self.assertEqual(StandinBrowsers(self.session, self.driver).list(), [])

        uninstall_standin(self.session, self.driver)
        self.assertEqual(registered_server(self.session), system_browser)
        # Uninstalling what is not installed leaves the system's browser alone.
        uninstall_standin(self.session, self.driver)
        self.assertEqual(registered_server(self.session), system_browser)

    def test_driving_a_browser_that_is_not_there_fails_plainly(self):
        browsers = StandinBrowsers(self.session, self.driver)
        self.assertEqual(browsers.list(999999), [])
        with self.assertRaises(StandinError):
            browsers.navigate("999999:1", "about:blank")


if __name__ == "__main__":
    unittest.main(verbosity=2)
