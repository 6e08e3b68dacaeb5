"""Looking at and ending Unix processes through /proc: what the session needs to find and
end what it started, without trusting a pid that may have been reused or become a zombie."""

import os
import signal
import time
from pathlib import Path

PROCESS_END_TIMEOUT = 10


class ProcessError(Exception):
    pass


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, or None without such a process.
    The name in parentheses may itself hold spaces and parentheses, hence the last ')'."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2 :].split()


def is_alive(pid):
    # A zombie is gone for our purposes; on a machine whose init reaps slowly it lingers.
    fields = _stat_fields(pid) if pid > 0 else None
    return fields is not None and fields[0] not in ("Z", "X")


def parent_of(pid):
    fields = _stat_fields(pid)
    return int(fields[1]) if fields else 0


def command_line(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
    except OSError:
        return []


def self_and_ancestors():
    pids = set()
    pid = os.getpid()
    while pid > 1:
        pids.add(pid)
        pid = parent_of(pid)
    return pids


def wait_for_end(pids, timeout):
    deadline = time.monotonic() + timeout
    while any(is_alive(pid) for pid in pids):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def end_processes(pids, what, report=print):
    """SIGTERM, a grace period, then SIGKILL for whatever still runs."""
    pids = [pid for pid in pids if is_alive(pid)]
    if not pids:
        return
    report(f"ending {what}: {' '.join(map(str, pids))}")
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        if wait_for_end(pids, PROCESS_END_TIMEOUT):
            return
    raise ProcessError(f"{what} did not end: {pids}")
