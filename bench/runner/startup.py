"""Start-up under Wine: bench/startup's timer starts the launcher and the reference program in
turns inside a fresh Wine session and reports, for each start, the time until the screen
showed the login picture and the peak working set soon after."""

import json
import subprocess
from dataclasses import dataclass, field
from pathlib import PurePosixPath

# Where the login picture is opaque and neither program draws anything else in its first
# frame: the banner on the left, well away from the buttons and from the page's rectangle.
WATCHED_POINTS = ("150,300", "100,100", "60,380")


@dataclass
class StartupRun:
    first_frame_ms: dict = field(default_factory=dict)  # program -> one figure per start
    peak_working_set: dict = field(default_factory=dict)  # program -> bytes, one per start
    errors: list = field(default_factory=list)
    failure: str = None


def windows_path(path):
    """A Unix path as the session's prefix sees it: drive Z: is the root."""
    return "Z:" + str(PurePosixPath(path)).replace("/", "\\")


def timer_records(text):
    """The records of a timer's JSON lines; anything else (the session's own messages) is
    skipped, and so is the warm-up round, which is not a measurement."""
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        if not record.get("warmup"):
            yield record


def parse_timer_output(text):
    """The start-up timer's measurements, from its output."""
    run = StartupRun()
    for record in timer_records(text):
        program = record["program"]
        if record.get("ok"):
            run.first_frame_ms.setdefault(program, []).append(record["first_frame_ms"])
            run.peak_working_set.setdefault(program, []).append(record["peak_working_set_bytes"])
        else:
            run.errors.append(f"{program}, round {record.get('round')}: {record.get('error')}")
    return run


def measure_startup(source_dir, session_dir, timer, frame, programs, rounds, settle_ms, timeout):
    """PROGRAMS maps a name to an executable. The session is booted for this run and ended
    with it (tests/harness/with-wine-session.sh), so nothing outlives it."""
    missing = [str(path) for path in [timer, frame, *programs.values()] if not path.exists()]
    if missing:
        return StartupRun(failure="not built: " + ", ".join(missing))
    command = [
        str(source_dir / "tests" / "harness" / "with-wine-session.sh"),
        "--dir",
        str(session_dir),
        "wine",
        str(timer),
        "--frame",
        windows_path(frame),
        "--rounds",
        str(rounds),
        "--settle-ms",
        str(settle_ms),
    ]
    for point in WATCHED_POINTS:
        command += ["--point", point]
    command += [f"{name}={windows_path(path)}" for name, path in programs.items()]
    try:
        finished = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return StartupRun(failure=f"the start-up timer still ran after {timeout} s")
    try:
        run = parse_timer_output(finished.stdout)
    except (json.JSONDecodeError, KeyError) as error:
        return StartupRun(failure=f"unreadable timer output ({error})")
    if finished.returncode != 0 and not run.errors:
        last = (finished.stderr.strip().splitlines() or ["no message"])[-1]
        run.failure = f"exit code {finished.returncode}: {last}"
    return run
