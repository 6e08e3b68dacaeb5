"""The demo game site (demo/serve.py) run for a test, with its request log.

    site = DemoSite(server_script, directory)            # any free port
    site = DemoSite(server_script, directory, port=8080)  # the port the shipped launcher knows
    ...
    assert "GET /Client/login" in site.requests()
    site.stop()
"""

import signal
import subprocess
import sys
from pathlib import Path

SERVER_TIMEOUT = 15


class DemoSite:
    """demo/serve.py on a port of 127.0.0.1, logging every request it gets."""

    def __init__(self, server_script, directory, port=0):
        directory = Path(directory)
        self.log = directory / "requests.log"
        errors = directory / "serve-errors.log"
        with open(errors, "w") as error_output:
            self.process = subprocess.Popen(
                [sys.executable, str(server_script), "--port", str(port), "--log", str(self.log)],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=error_output,
                text=True,
            )
        first_line = self.process.stdout.readline().strip()
        if not first_line.startswith("serving "):
            self.process.kill()
            self.process.wait()
            self.process.stdout.close()
            # serve.py says why, e.g. that the port is taken (a demo running meanwhile).
            raise AssertionError(f"serve.py did not come up: {errors.read_text().strip() or first_line!r}")
        self.origin = first_line[len("serving ") :].rstrip("/")

    def requests(self):
        """Each request so far as "METHOD /path?query", in the order they came."""
        return self.log.read_text().splitlines() if self.log.exists() else []

    def stop(self):
        """SIGTERM, as a test run or a terminal ends it; returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(SERVER_TIMEOUT)
        finally:
            self.process.stdout.close()
