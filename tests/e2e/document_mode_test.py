"""The document mode the launcher asks of the system's browser, seen from outside: after a
start, the current user's FEATURE_BROWSER_EMULATION holds 11000 (0x2af8) under the file name the
launcher ran as, a renamed copy gets a value of its own, and a value that was there before the
start is left as it was. The browser reads it when the launcher makes its first page; that the
pages then render in Internet Explorer 11's mode is Windows' part and cannot be seen under Wine.

Every row starts from values it set up itself and puts back what it changed, so the prefix's
other tests see the feature control as they found it."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from launcher_case import LauncherTestCase, program

FEATURE_KEY = r"Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"
USER_KEY = "HKCU\\" + FEATURE_KEY
MACHINE_KEY = "HKLM\\" + FEATURE_KEY
INTERNET_EXPLORER_11 = "0x2af8"  # 11000
RENAMED = "Valdrenne-Client.exe"


class DocumentModeTest(LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.launcher = program("MC_LAUNCHER")

    # --- the registry, as `wine reg` shows it ----------------------------------------------

    def reg(self, *args):
        return subprocess.run(["wine", "reg", *args], env=self.session.environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def value(self, name, key=USER_KEY):
        """(type, data) of a value as `wine reg query` prints it, or None."""
        result = self.reg("query", key, "/v", name)
        if result.returncode != 0:
            return None
        for line in result.stdout.decode("utf-8", "replace").replace("\r", "").splitlines():
            parts = line.strip().split("    ")
            if len(parts) == 3 and parts[0].lower() == name.lower():
                return parts[1], parts[2]
        return None

    def forget(self, name):
        """Deletes a value now and again when the test ends, whatever it found."""
        self.reg("delete", USER_KEY, "/v", name, "/f")
        self.addCleanup(self.reg, "delete", USER_KEY, "/v", name, "/f")

    def start_and_close(self, executable):
        process, window = self.start_launcher(executable)
        self.close_launcher(process, window)

    # --- the tests -------------------------------------------------------------------------

    def test_a_start_writes_internet_explorer_11_for_its_file_name(self):
        self.forget(self.launcher.name)
        self.assertIsNone(self.value(self.launcher.name))
        # The value is there before the login window, and so before its page, shows.
        process, window = self.start_launcher(self.launcher)
        self.assertEqual(self.value(self.launcher.name), ("REG_DWORD", INTERNET_EXPLORER_11))
        self.close_launcher(process, window)
        self.assertIsNone(self.value(self.launcher.name, key=MACHINE_KEY), "only the current user's hive")
        # A second start finds its own value and keeps it.
        self.start_and_close(self.launcher)
        self.assertEqual(self.value(self.launcher.name), ("REG_DWORD", INTERNET_EXPLORER_11))

    def test_a_renamed_copy_gets_a_value_of_its_own(self):
        self.forget(self.launcher.name)
        self.forget(RENAMED)
        folder = Path(tempfile.mkdtemp(prefix="mc-document-mode-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        copy = folder / RENAMED
        shutil.copy2(self.launcher, copy)
        self.start_and_close(copy)
        self.assertEqual(self.value(RENAMED), ("REG_DWORD", INTERNET_EXPLORER_11))
        self.assertIsNone(self.value(self.launcher.name), "the name it runs as, not the name it was built as")

    def test_a_value_set_beforehand_is_kept(self):
        rows = {
            "Internet Explorer 8": ("REG_DWORD", "8000", ("REG_DWORD", "0x1f40")),
            "edge mode whatever the page says": ("REG_DWORD", "11001", ("REG_DWORD", "0x2af9")),
            "a text the browser would not read": ("REG_SZ", "11000", ("REG_SZ", "11000")),
        }
        for row, (kind, data, kept) in rows.items():
            with self.case(row=row):
                self.forget(self.launcher.name)
                added = self.reg("add", USER_KEY, "/v", self.launcher.name, "/t", kind, "/d", data, "/f")
                self.assertEqual(added.returncode, 0, added.stderr)
                self.start_and_close(self.launcher)
                self.assertEqual(self.value(self.launcher.name), kept)


if __name__ == "__main__":
    unittest.main(verbosity=2)
