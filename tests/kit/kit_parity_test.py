"""The Windows kit is the Linux kit: microclient-kit.exe under Wine answers every row of
kit_cases.py with the exit code, stdout, stderr and output bytes of build/host's
microclient-kit, in a folder and on files whose names are beyond ASCII; a copy of it outside
the source tree (as released) takes a path written with backslashes as the Linux kit takes it
with slashes; and Ctrl+C while it writes leaves no temporary file behind.

The build names the programs through the environment (tests/kit/CMakeLists.txt):
  MC_KIT_LINUX, MC_KIT_WINDOWS   the two kits
  MC_WINE_RUN                    runs a Windows program in the test run's Wine session
  MC_SOURCE_DIR                  the source tree, for the inputs
  MC_LAUNCHER, MC_LAUNCHER_UNSTAMPED, MC_SKIN_PACKAGE   inputs the build makes
"""

import ctypes
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from kit_cases import CASES, INPUTS, READ_ONLY_INPUTS, WORK_FOLDER

# A kit run under Wine takes well under a second; this is for a machine under load.
RUN_TIMEOUT = 120


def required(variable):
    value = os.environ.get(variable)
    if not value:
        raise unittest.SkipTest(f"{variable} is not set; run this test through ctest")
    if not Path(value).exists():
        raise AssertionError(f"{variable}={value} does not exist; build both trees first")
    return Path(value)


def make_inputs(folder):
    source = required("MC_SOURCE_DIR")
    folder.mkdir(parents=True)
    for name, origin in INPUTS.items():
        kind, _, where = origin.partition(":")
        path = source / where if kind == "source" else required(where)
        if name.endswith("/"):
            shutil.copytree(path, folder / name.rstrip("/"))
        else:
            shutil.copyfile(path, folder / name)
    for name in READ_ONLY_INPUTS:
        (folder / name).chmod(0o444)


def contents(folder):
    """Every file and folder below `folder`, relative, sorted: what a run left there."""
    return sorted(str(path.relative_to(folder)) + ("/" if path.is_dir() else "") for path in folder.rglob("*"))


class Run:
    def __init__(self, completed, folder):
        self.exit = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr
        self.folder = folder


class KitParityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.linux = [str(required("MC_KIT_LINUX"))]
        cls.windows = [str(required("MC_WINE_RUN")), str(required("MC_KIT_WINDOWS"))]
        cls.scratch = Path(tempfile.mkdtemp(prefix="mc-kit-parity-"))
        cls.inputs = cls.scratch / "inputs" / WORK_FOLDER
        make_inputs(cls.inputs)
        # Wine turns Unix file names into Windows ones by the locale's character set.
        cls.environment = dict(os.environ, LC_ALL="C.UTF-8")

    @classmethod
    def tearDownClass(cls):
        for path in cls.scratch.rglob("*"):
            if not path.is_symlink():
                path.chmod(0o755 if path.is_dir() else 0o644)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def run_kit(self, kit, args, folder):
        completed = subprocess.run(kit + args, cwd=folder, env=self.environment, capture_output=True,
                                   timeout=RUN_TIMEOUT)
        return Run(completed, folder)

    def fresh_folder(self, platform, index):
        folder = self.scratch / f"{index:02d}-{platform}" / WORK_FOLDER
        shutil.copytree(self.inputs, folder, symlinks=True)
        return folder

    def test_every_case_gives_the_same_answer_on_both(self):
        for index, case in enumerate(CASES):
            with self.subTest(case.name, args=case.args):
                linux = self.run_kit(self.linux, case.args, self.fresh_folder("linux", index))
                windows = self.run_kit(self.windows, case.args, self.fresh_folder("windows", index))
                self.assertEqual(linux.exit, case.exit, f"the Linux kit: {linux.err.decode(errors='replace')}")
                self.assertEqual(windows.exit, linux.exit, "exit code")
                self.assertEqual(windows.out.decode(errors="replace"), linux.out.decode(errors="replace"), "stdout")
                self.assertEqual(windows.out, linux.out, "stdout, byte for byte")
                if case.stderr_says:
                    for run, kit in ((linux, "Linux"), (windows, "Windows")):
                        self.assertIn(case.stderr_says, run.err.decode(errors="replace"), f"stderr of the {kit} kit")
                else:
                    self.assertEqual(windows.err.decode(errors="replace"), linux.err.decode(errors="replace"),
                                     "stderr")
                for output in case.outputs:
                    linux_file = linux.folder / output
                    windows_file = windows.folder / output
                    self.assertEqual(windows_file.is_file(), linux_file.is_file(), f"{output} is there")
                    if linux_file.is_file():
                        self.assertTrue(windows_file.read_bytes() == linux_file.read_bytes(),
                                        f"{output}: the two kits wrote different bytes")
                self.assertEqual(contents(windows.folder), contents(linux.folder),
                                 "what the folder holds afterwards")

    def test_a_released_kit_takes_windows_paths_as_the_linux_kit_takes_its_own(self):
        # Copies of both kits outside the source tree, as in a release: no default skin to
        # fall back on. A layout named with backslashes on Windows is the file that the same
        # name with slashes is on Linux.
        released = self.scratch / "released"
        released.mkdir()
        windows_kit = released / "microclient-kit.exe"
        linux_kit = released / "microclient-kit"
        shutil.copyfile(self.windows[-1], windows_kit)
        shutil.copy2(self.linux[0], linux_kit)
        render = ["skin", "render", "{}", "--size", "300x200", "-o", "布局.png"]
        linux = self.run_kit([str(linux_kit)], [arg.format("坏皮肤/login.xml") for arg in render],
                             self.fresh_folder("linux", 98))
        windows = self.run_kit([self.windows[0], str(windows_kit)],
                               [arg.format("坏皮肤\\login.xml") for arg in render], self.fresh_folder("windows", 98))
        self.assertEqual(linux.exit, 0, linux.err)
        self.assertEqual(windows.exit, 0, windows.err)
        self.assertTrue((windows.folder / "布局.png").read_bytes() == (linux.folder / "布局.png").read_bytes())

    def test_ctrl_c_while_writing_leaves_no_temporary_file(self):
        # A package of a large picture of noise takes a while to write; the moment its
        # temporary file appears, Ctrl+C (Wine hands SIGINT to the console's control handlers
        # as CTRL_C_EVENT).
        folder = self.scratch / "ctrl-c" / WORK_FOLDER
        (folder / "皮肤").mkdir(parents=True)
        (folder / "包").mkdir()
        noise = random.Random(7).randbytes(48 * 1024 * 1024)
        (folder / "皮肤" / "noise.png").write_bytes(noise)
        watch = Inotify(folder / "包")
        try:
            kit = subprocess.Popen(self.windows + ["skin", "pack", "皮肤", "-o", "包/皮肤.zip"], cwd=folder,
                                   env=self.environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                created = watch.wait_for_a_name(RUN_TIMEOUT, while_running=kit)
                kit.send_signal(signal.SIGINT)
                _, err = kit.communicate(timeout=RUN_TIMEOUT)
            finally:
                if kit.poll() is None:
                    kit.kill()
                    kit.wait()
        finally:
            watch.close()
        self.assertTrue(created, f"no file appeared in the output folder: {err.decode(errors='replace')}")
        left = sorted(path.name for path in (folder / "包").iterdir())
        if left == ["皮肤.zip"]:
            # The interruption came only once the package was in place: the package is whole,
            # and nothing else is there.
            self.assertGreater((folder / "包" / "皮肤.zip").stat().st_size, len(noise))
        else:
            self.assertEqual(left, [], "a temporary file was left behind")


class Inotify:
    """The first name created in a folder, as Linux reports it (IN_CREATE)."""

    IN_CREATE = 0x100

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if self.libc.inotify_add_watch(self.fd, os.fsencode(folder), self.IN_CREATE) < 0:
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")

    def wait_for_a_name(self, timeout, while_running):
        """True once a name was created; False when the process ended first or time ran out."""
        waited = 0.0
        while waited < timeout and while_running.poll() is None:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                os.read(self.fd, 4096)
                return True
            waited += 0.1
        return False

    def close(self):
        os.close(self.fd)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
