"""The session's env file, DIR/session.env: one KEY=VALUE a line, values quoted for the
shell, so that `set -a; . session.env; set +a` exports it and Python reads it back here.
Its directory is named by MC_WINE_SESSION (the directory, or the file itself)."""

import os
import shlex
from pathlib import Path

ENV_FILE_NAME = "session.env"


def env_file_in(location):
    """The env file for MC_WINE_SESSION-style text: a directory, or the file itself."""
    path = Path(location)
    return path if path.name.endswith(".env") else path / ENV_FILE_NAME


def find_env_file(start=None):
    """MC_WINE_SESSION, else BUILD/wine-session/session.env of the build tree that the
    directory START (default: the current one) lies in; None outside any build tree."""
    named = os.environ.get("MC_WINE_SESSION")
    if named:
        return env_file_in(named)
    directory = Path(start or os.getcwd()).resolve()
    for candidate in (directory, *directory.parents):
        if (candidate / "CMakeCache.txt").exists():
            return candidate / "wine-session" / ENV_FILE_NAME
    return None


def read_session_env(path):
    values = {}
    for line in Path(path).read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition("=")
        parts = shlex.split(value)
        values[key] = parts[0] if parts else ""
    return values


def write_session_env(path, values):
    """Replaces the file in one step, so that a reader never sees half of it."""
    path = Path(path)
    lines = [
        "# The Wine session of this directory (tests/harness/wine_session.py).",
        "# Shell: `set -a; . session.env; set +a` exports it; Python: session_env.py.",
    ]
    lines += [f"{key}={shlex.quote(str(value))}" for key, value in values.items()]
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_text("\n".join(lines) + "\n")
    temporary.replace(path)
