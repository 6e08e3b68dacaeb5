"""The prefix's default web browser, replaced for a test by one that only notes the address it
was asked to open. The launcher's service button hands its address to the shell
(ShellExecuteW "open"), and the shell starts whatever the prefix names as the program for
http addresses: here reg.exe, which writes the address where the test reads it.

    browser = RecordingDefaultBrowser(session)
    browser.install()
    try:
        ...                                   # the player clicks the service button
        assert browser.wait_for_address() == "http://127.0.0.1:8080/"
    finally:
        browser.uninstall()
"""

import time

# Wine keeps the classes of the prefix in the machine's part of the registry only.
HTTP_COMMAND_KEY = r"HKLM\Software\Classes\http\shell\open\command"
RECORD_KEY = r"HKCU\Software\MicroClientTests\DefaultBrowser"
RECORD_VALUE = "OpenedAddress"
# The shell puts the address in for %1; reg.exe stores it.
RECORDING_COMMAND = rf'C:\windows\system32\reg.exe add {RECORD_KEY} /v {RECORD_VALUE} /d "%1" /f'
POLL_INTERVAL = 0.25
DEFAULT_TIMEOUT = 30.0


class RecordingDefaultBrowser:
    def __init__(self, session):
        self.session = session
        self.previous_command = None

    def _reg(self, *args):
        return self.session.run("reg", *args)

    def _value(self, key, value=None):
        """The data of a REG_SZ value (the key's default one without a name), or None."""
        result = self._reg("query", key, *(["/v", value] if value else ["/ve"]))
        if result.returncode != 0:
            return None
        for line in result.stdout.replace("\r", "").splitlines():
            parts = line.strip().split("    ", 2)
            if len(parts) == 3 and parts[1] in ("REG_SZ", "REG_EXPAND_SZ"):
                return parts[2]
        return None

    def install(self):
        self.previous_command = self._value(HTTP_COMMAND_KEY)
        self._reg("delete", RECORD_KEY, "/f")
        result = self._reg("add", HTTP_COMMAND_KEY, "/ve", "/d", RECORDING_COMMAND, "/f")
        if result.returncode != 0 or self._value(HTTP_COMMAND_KEY) != RECORDING_COMMAND:
            raise AssertionError(f"cannot register the recording browser: {result.stdout}{result.stderr}")

    def uninstall(self):
        """Puts the prefix's own browser back (Wine's winebrowser in a fresh prefix)."""
        if self.previous_command is not None:
            self._reg("add", HTTP_COMMAND_KEY, "/ve", "/d", self.previous_command, "/f")
        self._reg("delete", RECORD_KEY, "/f")

    def opened_address(self):
        """The address the browser was last asked to open, or None."""
        return self._value(RECORD_KEY, RECORD_VALUE)

    def wait_for_address(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            address = self.opened_address()
            if address is not None:
                return address
            if time.monotonic() > deadline:
                raise AssertionError(f"the default browser was asked to open nothing within {timeout} s")
            time.sleep(POLL_INTERVAL)
