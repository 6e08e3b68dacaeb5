#!/usr/bin/env python3
"""One Wine session for one test run: a private X display and a freshly booted prefix.

    wine_session.py start --dir DIR [--owner NAME] [--display DISPLAY] [--gecko]
    wine_session.py stop  --dir DIR [--owner NAME]
    wine_session.py status --dir DIR
    wine_session.py watch --dir DIR      (started by `start` itself)

`start` starts Xvfb on the first free display from :90 upward (or, with --display, uses
that X display, e.g. the user's own for a demo), boots a new prefix in DIR/prefix without
the Mono and Gecko installers (with --gecko, Wine's HTML engine is installed from Wine's own
folder of it, GECKO_FOLDER, where the machine has it), makes its desktop on its own Xvfb
Wine's virtual desktop `shell` (shell_desktop.py; on a display given with --display Wine's
windows are left to that display's window manager, as any program's), links a CJK font into it so that the launcher's Chinese
message boxes read correctly, keeps one wineserver running for the
whole session (every later `wine` start then takes a fraction of a second instead of
booting the services again) and writes DIR/session.env for the tools that run programs
in it (wine-run, mcwine.py, the demo).

`stop` ends everything the session started: every Wine process of the prefix, the
wineserver, Xvfb; then it removes the prefix and the env file. The logs stay in DIR.
A watchdog that `start` leaves behind does the same when the process that started the
session (CTest, a wrapper script) goes without stopping it: killed, or interrupted.

Both are idempotent. `start` leaves a live session as it is while the process that started
it still runs (a wrapper around the whole test run, say); the remains of a session whose
starter has gone (a killed run) it clears first, so each run gets a fresh prefix. With
--owner, `stop` ends the session only when the same owner started it: the CTest fixture
then leaves alone a session that a wrapper started, and the wrapper ends it.
"""

import argparse
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import shell_desktop
from session_env import ENV_FILE_NAME, env_file_in, read_session_env, write_session_env
from unix_processes import (
    PROCESS_END_TIMEOUT,
    ProcessError,
    command_line,
    end_processes,
    is_alive,
    self_and_ancestors,
    wait_for_end,
)

FIRST_DISPLAY = 90
LAST_DISPLAY = 599
SCREEN = "1920x1080x24"

# Without these overrides a fresh prefix offers to download Mono and Gecko in a dialog that
# nobody answers; the menu builder would write desktop entries into the user's home.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"
# With Wine's HTML engine: wineboot installs it from GECKO_FOLDER, where Debian's Wine looks
# for it, and the embedded browsers render pages. Only for a demo: the tests want no engine.
GECKO_DLL_OVERRIDES = "mscoree=;winemenubuilder.exe=d"
GECKO_FOLDER = Path("/usr/share/wine/gecko")

FONT_LINK_KEY = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"
FONT_LINK_FACES = ("Tahoma", "MS Shell Dlg", "MS Shell Dlg 2")
FONT_LINK_TARGET = "wqy-microhei.ttc,WenQuanYi Micro Hei"

XVFB_ANSWER_TIMEOUT = 20
BOOT_TIMEOUT = 180
SETTLE_TIMEOUT = 90
STEP_TIMEOUT = 60
WATCH_INTERVAL = 1.0

LOCK_FILE = "session.lock"


class SessionError(Exception):
    pass


def say(message):
    print(f"wine-session: {message}", flush=True)


# --- the prefix's processes -----------------------------------------------------------------


def wine_processes_of(prefix):
    """Every Wine program and wineserver whose environment names this prefix.

    Only Wine's own binaries count: a shell or a test script that merely carries the
    session's variables (the wrapper exports them to its command) is not ours to end.
    """
    wanted = b"WINEPREFIX=" + os.fsencode(str(prefix))
    spared = self_and_ancestors()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        pid = int(entry.name)
        if pid in spared:
            continue
        try:
            executable = os.path.basename(os.readlink(entry / "exe"))
            environment = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if executable.startswith("wine") and wanted in environment:
            found.append(pid)
    return found


# --- the session's record ------------------------------------------------------------------


class Session:
    def __init__(self, directory):
        self.directory = Path(directory).resolve()
        self.prefix = self.directory / "prefix"
        self.env_file = self.directory / ENV_FILE_NAME
        self.values = {}

    def load(self):
        self.values = read_session_env(self.env_file) if self.env_file.exists() else {}
        return self.env_file.exists()

    def save(self):
        """Written after each step, so that a stop after a killed start finds what ran."""
        write_session_env(self.env_file, self.values)

    def pid(self, key):
        try:
            return int(self.values.get(key, "0"))
        except ValueError:
            return 0

    @property
    def ready(self):
        return self.values.get("MC_WINE_SESSION_READY") == "1"

    def wine_environment(self):
        env = dict(os.environ)
        env.update(
            WINEPREFIX=str(self.prefix),
            DISPLAY=self.values.get("DISPLAY", ""),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES=self.values.get("WINEDLLOVERRIDES", DLL_OVERRIDES),
        )
        env.pop("WINESERVER", None)
        env.pop("WINELOADER", None)
        return env

    def log(self, name):
        return open(self.directory / name, "ab")


# --- X display -----------------------------------------------------------------------------


def display_in_use(number):
    return Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists()


def lock_file_pid(number):
    try:
        return int(Path(f"/tmp/.X{number}-lock").read_text().strip())
    except (OSError, ValueError):
        return 0


def display_answers(display):
    result = subprocess.run(
        ["xdpyinfo", "-display", display],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        timeout=STEP_TIMEOUT,
    )
    return result.returncode == 0


def start_xvfb(session):
    for number in range(FIRST_DISPLAY, LAST_DISPLAY + 1):
        if display_in_use(number):
            continue
        with session.log("xvfb.log") as log:
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                start_new_session=True,
            )
        session.values["MC_XVFB_PID"] = xvfb.pid
        session.save()
        display = f":{number}"
        deadline = time.monotonic() + XVFB_ANSWER_TIMEOUT
        while time.monotonic() < deadline and xvfb.poll() is None:
            # Another run may have taken the same number a moment earlier; the lock file
            # then names its server, and ours gives up on its own.
            if lock_file_pid(number) == xvfb.pid and display_answers(display):
                session.values["DISPLAY"] = display
                session.save()
                say(f"Xvfb {display} ({SCREEN}) is up, pid {xvfb.pid}")
                return
            time.sleep(0.1)
        if xvfb.poll() is None:
            end_processes([xvfb.pid], "an Xvfb that did not answer", report=say)
        else:
            xvfb.wait()
        del session.values["MC_XVFB_PID"]
        session.save()
    raise SessionError(f"no free X display between :{FIRST_DISPLAY} and :{LAST_DISPLAY}")


# --- Wine ----------------------------------------------------------------------------------


def run_wine_tool(session, command, timeout, log_name):
    with session.log(log_name) as log:
        log.write(f"$ {' '.join(command)}\n".encode())
        log.flush()
        result = subprocess.run(
            command,
            env=session.wine_environment(),
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=log,
            timeout=timeout,
            cwd=session.directory,
        )
    if result.returncode != 0:
        raise SessionError(
            f"{' '.join(command)} failed with {result.returncode}; see {session.directory / log_name}"
        )


def wineserver_socket(prefix):
    """Where the prefix's wineserver listens: SERVER_DIR/server-DEV-INODE/socket.

    Upstream Wine keeps SERVER_DIR at /tmp/.wine-UID; Debian's Wine makes a private
    directory under /tmp per prefix and names it in the file PREFIX/wineserver.
    """
    status = os.stat(prefix)
    try:
        server_dir = Path("/tmp") / (Path(prefix) / "wineserver").read_text().strip()
    except OSError:
        server_dir = Path(f"/tmp/.wine-{os.getuid()}")
    return server_dir / f"server-{status.st_dev:x}-{status.st_ino:x}" / "socket"


def boot_prefix(session):
    session.prefix.mkdir(parents=True, exist_ok=False)
    say(f"booting a fresh prefix in {session.prefix} (takes a few seconds)")
    run_wine_tool(session, ["wineboot", "-i"], BOOT_TIMEOUT, "wineboot.log")
    # wineboot returns before the programs it started have finished their set-up; -w waits
    # until the last of them has gone and the registry is on disk.
    run_wine_tool(session, ["wineserver", "-w"], SETTLE_TIMEOUT, "wineboot.log")


def start_persistent_wineserver(session):
    with session.log("wineserver.log") as log:
        server = subprocess.Popen(
            ["wineserver", "--foreground", "--persistent"],
            env=session.wine_environment(),
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=log,
            start_new_session=True,
        )
    session.values["MC_WINESERVER_PID"] = server.pid
    session.save()
    socket = wineserver_socket(session.prefix)
    deadline = time.monotonic() + STEP_TIMEOUT
    while not socket.exists():
        if server.poll() is not None or time.monotonic() > deadline:
            raise SessionError(f"wineserver did not come up; see {session.directory / 'wineserver.log'}")
        time.sleep(0.05)
    say(f"wineserver runs for the whole session, pid {server.pid}")


def font_link_registry_file():
    """A .reg file in the format regedit writes itself: UTF-16LE with a byte-order mark.

    REG_MULTI_SZ goes in as hex(7): the UTF-16LE bytes of each string with its terminator,
    and one more terminator that ends the list.
    """
    data = (FONT_LINK_TARGET + "\0\0").encode("utf-16-le")
    hex_data = ",".join(f"{byte:02x}" for byte in data)
    lines = ["Windows Registry Editor Version 5.00", "", f"[{FONT_LINK_KEY}]"]
    lines += [f'"{face}"=hex(7):{hex_data}' for face in FONT_LINK_FACES]
    return ("\ufeff" + "\r\n".join(lines) + "\r\n\r\n").encode("utf-16-le")


def link_cjk_font(session):
    registry_file = session.directory / "fontlink.reg"
    registry_file.write_bytes(font_link_registry_file())
    run_wine_tool(session, ["wine", "regedit", "/S", str(registry_file)], STEP_TIMEOUT, "fontlink.log")
    listing_file = session.directory / "fontlink-query.txt"
    listing_file.unlink(missing_ok=True)
    with open(listing_file, "wb") as listing_out:
        subprocess.run(
            ["wine", "reg", "query", FONT_LINK_KEY.replace("HKEY_LOCAL_MACHINE", "HKLM")],
            env=session.wine_environment(),
            stdin=subprocess.DEVNULL,
            stdout=listing_out,
            stderr=subprocess.STDOUT,
            timeout=STEP_TIMEOUT,
        )
    listing = listing_file.read_bytes().decode("utf-8", "replace").replace("\r", "")
    values = {}
    for line in listing.splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3:
            values[parts[0]] = (parts[1], parts[2])
    missing = [face for face in FONT_LINK_FACES if values.get(face) != ("REG_MULTI_SZ", FONT_LINK_TARGET)]
    if missing:
        raise SessionError(f"font links did not land for {missing}; `reg query` said:\n{listing}")
    say(f"CJK font linked for {', '.join(FONT_LINK_FACES)}")


def choose_shell_desktop(session):
    """Makes the desktop that start_desktop brings up Wine's virtual desktop `shell`
    (shell_desktop.py): written before anything of the session starts the desktop."""
    for command in shell_desktop.reg_add_commands():
        run_wine_tool(session, command, STEP_TIMEOUT, "desktop.log")
    if explorer_windows_exist(session):
        raise SessionError("the desktop process started before its settings were written")
    say(f"desktop: Wine's virtual desktop {shell_desktop.NAME!r}, "
        f"{shell_desktop.SIZE[0]} x {shell_desktop.SIZE[1]}, with its taskbar")


def explorer_windows_exist(session):
    tree = subprocess.run(
        ["xwininfo", "-root", "-children"],
        env=session.wine_environment(),
        stdin=subprocess.DEVNULL,
        capture_output=True,
        text=True,
        timeout=STEP_TIMEOUT,
    )
    return '("explorer.exe" "explorer.exe")' in tree.stdout


def start_desktop(session):
    """Starts the desktop process (explorer.exe /desktop) now, with its output in a log.

    Wine starts it on demand for the first program that needs the desktop window, and the
    new process inherits that program's standard error. Under CTest that is the test's
    pipe; the desktop lives as long as the session, so CTest would wait on the pipe for
    ever. Started here, no program ever starts it again.
    """
    with session.log("desktop.log") as log:
        subprocess.Popen(
            ["wine", "explorer.exe", "/desktop"],
            env=session.wine_environment(),
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=log,
            start_new_session=True,
        )
    deadline = time.monotonic() + STEP_TIMEOUT
    while not explorer_windows_exist(session):
        if time.monotonic() > deadline:
            raise SessionError(f"the desktop process did not come up; see {session.directory / 'desktop.log'}")
        time.sleep(0.1)
    say("desktop process is up")


# --- start and stop ------------------------------------------------------------------------


def session_is_live(session):
    display = session.values.get("DISPLAY", "")
    return (
        session.ready
        and session.prefix.is_dir()
        and (is_alive(session.pid("MC_XVFB_PID")) or session.values.get("MC_OWN_DISPLAY") == "0")
        and is_alive(session.pid("MC_WINESERVER_PID"))
        and display != ""
        and display_answers(display)
    )


def use_existing_display(session, display):
    if not display_answers(display):
        raise SessionError(f"the X display {display} does not answer")
    session.values["DISPLAY"] = display
    session.values["MC_OWN_DISPLAY"] = "0"
    session.save()
    say(f"using the X display {display}")


def gecko_packages():
    """Wine's HTML engine packages in Wine's own folder for them (none on most machines)."""
    return sorted(GECKO_FOLDER.glob("wine-gecko-*.msi")) if GECKO_FOLDER.is_dir() else []


def start(session, owner, display=None, gecko=False):
    if session.load() and session_is_live(session):
        holder = session.pid("MC_WINE_SESSION_OWNER_PID")
        if is_alive(holder):
            say(f"session already running on {session.values['DISPLAY']} "
                f"(started by {session.values.get('MC_WINE_SESSION_OWNER')}, pid {holder})")
            return
        # Its starter is gone without stopping it (a killed run): its state, a launcher
        # that hangs on to its mutex for instance, must not leak into this run.
        say("the session's starter has gone; starting afresh")
    if session.values or session.prefix.exists():
        say("clearing the remains of an earlier session")
        stop(session, owner=None)

    session.values = {
        "WINEPREFIX": session.prefix,
        "DISPLAY": "",
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": GECKO_DLL_OVERRIDES if gecko else DLL_OVERRIDES,
        "MC_WINE_SESSION_OWNER": owner,
        "MC_WINE_SESSION_OWNER_PID": os.getppid(),
        "MC_WINE_SESSION_READY": "0",
    }
    session.save()
    try:
        started = time.monotonic()
        start_watchdog(session)
        if display:
            use_existing_display(session, display)
        else:
            start_xvfb(session)
        boot_prefix(session)
        start_persistent_wineserver(session)
        if not display:
            choose_shell_desktop(session)
        link_cjk_font(session)
        start_desktop(session)
        session.values["MC_WINE_SESSION_READY"] = "1"
        session.save()
        say(f"ready in {time.monotonic() - started:.1f} s; environment in {session.env_file}")
    except BaseException:
        # Ctrl+C or a failed step: leave nothing behind, then report.
        say("start failed; taking down what was started")
        ignore_interrupts()
        stop(session, owner=None)
        raise


def start_watchdog(session):
    """A process beside the session that ends it once its starter has gone.

    CTest runs its cleanup fixture only when it finishes on its own; a Ctrl+C or a kill of
    CTest (or of the wrapper) would leave Xvfb and Wine running until the next start. The
    watchdog sees the starter go and takes the session down.
    """
    with session.log("watchdog.log") as log:
        watchdog = subprocess.Popen(
            [sys.executable, str(Path(__file__).resolve()), "watch", "--dir", str(session.directory)],
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=log,
            start_new_session=True,  # out of reach of the Ctrl+C that it is there to clean up after
        )
    session.values["MC_WATCHDOG_PID"] = watchdog.pid
    session.save()


def watch(session):
    session.load()
    starter = session.pid("MC_WINE_SESSION_OWNER_PID")
    while True:
        time.sleep(WATCH_INTERVAL)
        if not session.env_file.exists():
            return  # stopped the ordinary way
        if is_alive(starter):
            continue
        with SessionLock(session.directory):
            # Under the lock the session may have been stopped or replaced meanwhile.
            if not session.load() or session.pid("MC_WATCHDOG_PID") != os.getpid():
                return
            say(f"the session's starter (pid {starter}) has gone without ending it; ending it now")
            ignore_interrupts()
            stop(session, owner=None)
        return


def stop(session, owner):
    loaded = session.load()
    if owner and loaded:
        started_by = session.values.get("MC_WINE_SESSION_OWNER", "")
        if started_by != owner:
            say(f"session belongs to {started_by or 'nobody named'}; leaving it running")
            return
    if not loaded and not session.prefix.exists():
        say("no session")
        return

    server = session.pid("MC_WINESERVER_PID")
    if session.prefix.is_dir():
        socket_dir = wineserver_socket(session.prefix).parent
        if (socket_dir / "socket").exists():
            # Asks the server to end every process of the prefix, then itself.
            subprocess.run(
                ["wineserver", "-k"],
                env=session.wine_environment(),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                timeout=STEP_TIMEOUT,
            )
            if server and is_wineserver(server):
                wait_for_end([server], PROCESS_END_TIMEOUT)
    else:
        socket_dir = None
    leftovers = wine_processes_of(session.prefix)
    if server and is_wineserver(server) and server not in leftovers:
        leftovers.append(server)
    end_processes(leftovers, "Wine processes left in the prefix", report=say)
    if socket_dir and socket_dir.is_dir():
        shutil.rmtree(socket_dir, ignore_errors=True)
        # Debian's private directory around it is the prefix's alone; /tmp/.wine-UID is shared.
        if socket_dir.parent.name.startswith("wine-"):
            shutil.rmtree(socket_dir.parent, ignore_errors=True)

    xvfb = session.pid("MC_XVFB_PID")
    if xvfb and is_xvfb(xvfb):
        end_processes([xvfb], "Xvfb", report=say)

    watchdog = session.pid("MC_WATCHDOG_PID")
    if watchdog and watchdog != os.getpid() and is_watchdog(watchdog):
        end_processes([watchdog], "the session's watchdog", report=say)

    if session.prefix.exists():
        shutil.rmtree(session.prefix)
    session.env_file.unlink(missing_ok=True)
    session.values = {}
    say("stopped; prefix removed")


def is_wineserver(pid):
    return is_alive(pid) and any(b"wineserver" in part for part in command_line(pid))


def is_watchdog(pid):
    words = command_line(pid)
    return is_alive(pid) and b"watch" in words and any(b"wine_session" in word for word in words)


def is_xvfb(pid):
    return is_alive(pid) and any(os.path.basename(part) == b"Xvfb" for part in command_line(pid))


def status(session):
    if not session.load():
        say("no session")
        return 1
    live = session_is_live(session)
    say(
        f"{'running' if live else 'not running'}: DISPLAY={session.values.get('DISPLAY')} "
        f"prefix={session.prefix} owner={session.values.get('MC_WINE_SESSION_OWNER')}"
    )
    return 0 if live else 1


class SessionLock:
    """Serialises start and stop of one session directory between processes."""

    def __init__(self, directory):
        directory.mkdir(parents=True, exist_ok=True)
        self.file = open(directory / LOCK_FILE, "w")

    def __enter__(self):
        fcntl.flock(self.file, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exc):
        fcntl.flock(self.file, fcntl.LOCK_UN)
        self.file.close()


def raise_interrupt(signum, frame):
    raise KeyboardInterrupt


def ignore_interrupts():
    """Taking a session down is short and bounded; a second Ctrl+C must not leave half of
    it running."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=("start", "stop", "status", "watch"))
    parser.add_argument("--dir", help="session directory (default: that of $MC_WINE_SESSION)")
    parser.add_argument("--display", help="use this X display instead of a private Xvfb")
    parser.add_argument("--gecko", action="store_true",
                        help=f"let the prefix install Wine's HTML engine from {GECKO_FOLDER}")
    parser.add_argument(
        "--owner",
        help="who starts the session (default: manual); with stop, end the session only if "
        "this owner started it",
    )
    args = parser.parse_args(argv)
    if not args.dir and os.environ.get("MC_WINE_SESSION"):
        args.dir = env_file_in(os.environ["MC_WINE_SESSION"]).parent
    if not args.dir:
        parser.error("no session directory: give --dir or set MC_WINE_SESSION")

    # A terminal's Ctrl+C and CTest's termination both arrive as signals; turn SIGTERM
    # into the same clean unwinding as Ctrl+C so that a half-made session is taken down.
    signal.signal(signal.SIGTERM, raise_interrupt)

    session = Session(args.dir)
    try:
        if args.action == "watch":
            # Ended by `stop` with SIGTERM: nothing to unwind then. It takes the lock
            # itself, and only when it acts.
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            watch(session)
            return 0
        with SessionLock(session.directory):
            if args.action == "start":
                if args.gecko and not gecko_packages():
                    raise SessionError(f"--gecko: no wine-gecko-*.msi in {GECKO_FOLDER}")
                start(session, args.owner or "manual", args.display, args.gecko)
            elif args.action == "stop":
                ignore_interrupts()
                stop(session, args.owner)
            else:
                return status(session)
    except (SessionError, ProcessError) as error:
        say(f"error: {error}")
        return 1
    except subprocess.TimeoutExpired as error:
        say(f"error: timed out: {' '.join(map(str, error.cmd))}")
        return 1
    except KeyboardInterrupt:
        say("interrupted")
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
