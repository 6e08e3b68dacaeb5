#!/usr/bin/env python3
"""`make bench`: every benchmark of the launcher, each set side by side with its reference in
one run, as a table on the terminal and as build/bench/results.json.

    bench/run_benchmarks.py [--host-build DIR] [--win32-build DIR] [--out FILE]
                            [--repetitions N] [--startup-rounds N] [--handoff-rounds N]
                            [--no-startup] [--no-handoff] [--only-wine]

Beside results.json it draws results.png: every ratio as a bar, the goals marked.

The comparisons take turns with their references (interleaved repetitions, alternating
starts) and keep medians, because these machines are shared and noisy. Ratios are ours
divided by the reference's. The exit status is 0 when every figure could be measured (but
those an option left out), whether or not it meets its goal (a goal is a target to work towards, and a single noisy
run must not break a build); 1 when something could not be measured.
"""

import argparse
import datetime
import os
import platform
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from runner.chart import draw_results_chart  # noqa: E402
from runner.comparison import MISSING, Comparison, SizeLimit  # noqa: E402
from runner.google_benchmark import run_benchmarks  # noqa: E402
from runner.handoff import WATCHED_POINTS, measure_handoff  # noqa: E402
from runner.pe_anatomy import RT_GROUP_ICON, RT_ICON, NotPe32, read_pe_anatomy  # noqa: E402
from runner.report import format_table, results_document, summary_line, write_results  # noqa: E402
from runner.startup import measure_startup  # noqa: E402

SOURCE_DIR = Path(__file__).resolve().parent.parent
MIB = 1024 * 1024
EXE_LIMIT = 1048576  # the launcher stays under 1 MiB
EXE_GOAL = 921600  # and aims at 900 KiB, with features still to come
# Held where the hand-off stands with every step it takes before the game window's first frame
# (layout, size, icons, tray icon, logo, centring, hiding the login screen, the browser), in
# their order: 1.60 when first taken, 1.30 aimed at, then each step measured (docs/performance.md).
HANDOFF_GOAL = 1.50
SKIN_RESOURCE_TYPE = "ZIPRES"

# (results key, program, ours, reference, goal, what)
HOST_COMPARISONS = (
    ("paint_game_vs_memcpy", "paint_benchmark", "FullRepaintOfTheGameWindow", "CopyOfTheGameFrame", 1.0,
     "full repaint of the 1920 x 1080 game window / one memcpy of that frame"),
    ("paint_login_vs_memcpy", "paint_benchmark", "FullRepaintOfTheLoginWindow", "CopyOfTheLoginFrame", 1.25,
     "full repaint of the 1080 x 623 layered login frame, from a cleared frame / one memcpy of it"),
    ("partial_vs_full", "paint_benchmark", "HotButtonRepaintOfTheGameWindow", "FullRepaintOfTheGameWindow", 0.01,
     "repaint of one button's hot state / full repaint of the game window"),
    ("markup_vs_pugixml", "markup_benchmark", "OurReaderOnTheThreeLayouts", "PugixmlOnTheThreeLayouts", 0.8,
     "reading the three layouts: our markup reader / pugixml on the same bytes"),
    ("archive_vs_zlib", "archive_benchmark", "OurArchiveReadingAllEntries", "ZlibInflatingAllEntries", 1.1,
     "reading all 16 package entries / zlib inflating the same streams"),
    ("decode_vs_libpng", "decode_benchmark", "OurDecoderOnTheSkinImages", "LibpngOnTheSkinImages", 0.8,
     "decoding the 13 skin images: our decoder / libpng"),
)

# Figures measured again other ways in the same run, each against the same reference:
# (results key, the variant benchmarks' names, the ways). The archive reader with its CRC-32
# forced onto each path, and the markup reader with its first pass forced onto each way, so
# that a processor without the wider ones is measured here too; the benchmark programs
# register only the paths this processor runs.
CRC32_PATHS = ("Table", "Carryless128", "Carryless128Avx2", "Carryless256", "Carryless512")
CLASSIFY_WAYS = ("Portable", "Sse2", "Avx2", "Avx512")
HOST_VARIANTS = (
    ("archive_vs_zlib", "OurArchiveReadingAllEntries/{}", CRC32_PATHS),
    ("markup_vs_pugixml", "OurReaderOnTheThreeLayouts/{}", CLASSIFY_WAYS),
)


def variant_benchmarks(key):
    for variant_key, pattern, ways in HOST_VARIANTS:
        if variant_key == key:
            return [(way, pattern.format(way)) for way in ways]
    return []


def say(message):
    print(f"bench: {message}", flush=True)


def host_comparisons(host_bin, repetitions, min_time, enabled):
    if not enabled:
        return [Comparison(key, what, "us", goal).skip("--only-wine") for key, _, _, _, goal, what in HOST_COMPARISONS]
    by_program = {}
    for key, program, ours, reference, _, _ in HOST_COMPARISONS:
        by_program.setdefault(program, []).extend([ours, reference])
        by_program[program].extend(name for _, name in variant_benchmarks(key))
    runs = {}
    for program, names in by_program.items():
        names = list(dict.fromkeys(names))
        say(f"{program}: {', '.join(names)} ({repetitions} repetitions each, interleaved)")
        runs[program] = run_benchmarks(host_bin / program, names, repetitions, min_time, timeout=600)
    comparisons = []
    for key, program, ours, reference, goal, what in HOST_COMPARISONS:
        run = runs[program]
        comparison = Comparison(key, what, "us", goal,
                                ours_samples=[time / 1e3 for time in run.times(ours)],
                                reference_samples=[time / 1e3 for time in run.times(reference)],
                                details={"program": program, "ours_benchmark": ours, "reference_benchmark": reference})
        comparison.why_missing = [why for why in (run.why_missing(ours, program), run.why_missing(reference, program)) if why]
        for way, name in variant_benchmarks(key):
            variant = Comparison(f"{key} with {way}", f"{what}, {way} forced", "us", goal,
                                 ours_samples=[time / 1e3 for time in run.times(name)],
                                 reference_samples=comparison.reference_samples,
                                 details={"ours_benchmark": name, "reference_benchmark": reference})
            if not run.failure and name not in run.samples and name not in run.errors:
                variant.why_missing.append("not on this processor")
            elif why := run.why_missing(name, program):
                variant.why_missing.append(why)
            comparison.variants.append(variant)
        comparisons.append(comparison)
    return comparisons


def startup_comparisons(win32_build, session_dir, rounds, enabled):
    startup = Comparison("startup_ratio", "process start to the login window's first frame under Wine: "
                         "the launcher / the reference program", "ms", 1.10)
    memory = Comparison("memory_login_ratio", "peak working set at the login screen: the launcher / the "
                        "reference program", "MiB", 1.15)
    if not enabled:
        return [startup.skip("--no-startup"), memory.skip("--no-startup")]
    win32_bin = win32_build / "bin"
    programs = {"launcher": win32_bin / "microclient.exe", "reference": win32_bin / "startup-reference.exe"}
    say(f"start-up under Wine: launcher and reference in turns, {rounds} rounds after one to warm up")
    run = measure_startup(SOURCE_DIR, session_dir, win32_bin / "startup-timer.exe",
                          SOURCE_DIR / "skin" / "loginBg.png", programs, rounds, settle_ms=500, timeout=900)
    startup.ours_samples = run.first_frame_ms.get("launcher", [])
    startup.reference_samples = run.first_frame_ms.get("reference", [])
    memory.ours_samples = [size / MIB for size in run.peak_working_set.get("launcher", [])]
    memory.reference_samples = [size / MIB for size in run.peak_working_set.get("reference", [])]
    for comparison in (startup, memory):
        comparison.details["programs"] = {name: str(path) for name, path in programs.items()}
        if run.failure:
            comparison.why_missing.append(run.failure)
        if run.errors:
            comparison.details["failed_starts"] = run.errors
    return [startup, memory]


def handoff_comparison(win32_build, host_build, work_dir, rounds, skipped_by):
    handoff = Comparison("handoff_ratio", "the login page's hand-off to the game window's first frame under "
                         "Wine: the launcher / the reference program", "ms", HANDOFF_GOAL)
    if skipped_by:
        return handoff.skip(skipped_by)
    win32_bin = win32_build / "bin"
    programs = {"launcher": win32_bin / "microclient.exe", "reference": win32_bin / "handoff-reference.exe"}
    say(f"hand-off under Wine: launcher and reference in turns, {rounds} rounds after one to warm up")
    run = measure_handoff(work_dir, win32_bin / "handoff-timer.exe", win32_bin / "standin_driver.exe",
                          host_build / "bin" / "microclient-kit", programs, rounds, settle_ms=300, timeout=900)
    handoff.ours_samples = run.first_frame_ms.get("launcher", [])
    handoff.reference_samples = run.first_frame_ms.get("reference", [])
    handoff.details["programs"] = {name: str(path) for name, path in programs.items()}
    handoff.details["window_ms_samples"] = run.window_ms
    handoff.details["game_windows"] = run.windows
    handoff.details["address"] = run.address
    handoff.details["frame_picture"] = run.picture
    handoff.details["watched_points"] = list(WATCHED_POINTS)
    if run.failure:
        handoff.why_missing.append(run.failure)
    if run.errors:
        handoff.details["failed_hand_offs"] = run.errors
    return handoff


def executable_comparison(win32_build):
    exe = win32_build / "bin" / "microclient.exe"
    size = SizeLimit("exe_bytes", "the stamped launcher's size, everything included, against 1 MiB", "bytes",
                     goal=EXE_GOAL / EXE_LIMIT, reference_value=EXE_LIMIT)
    if not exe.exists():
        size.why_missing.append(f"{exe} is not built")
        return size, []
    data = exe.read_bytes()
    size.ours_value = len(data)
    try:
        anatomy = read_pe_anatomy(data)
    except (NotPe32, IndexError, ValueError) as error:
        size.why_missing.append(f"{exe} cannot be read as a PE32 image: {error}")
        return size, []
    skin = anatomy.resource_size(SKIN_RESOURCE_TYPE)
    icon = anatomy.resource_size(RT_ICON, RT_GROUP_ICON)
    resources_section = anatomy.section_size(".rsrc")
    code = anatomy.section_size(".text")
    unwind = anatomy.section_size(".eh_fram") + anatomy.section_size(".eh_frame")
    read_only = anatomy.section_size(".rdata")
    other_sections = anatomy.file_size - anatomy.headers - anatomy.trailer - code - unwind - read_only - resources_section
    breakdown = [
        ("code (.text)", code),
        ("read-only data (.rdata)", read_only),
        ("unwind tables (.eh_frame)", unwind),
        ("other sections, headers (.data .idata .reloc ...)", other_sections + anatomy.headers),
        ("skin package (ZIPRES 101)", skin),
        ("icon (ICON, GROUP_ICON 103)", icon),
        ("other resources (manifest, settings, menu, directory)", resources_section - skin - icon),
        ("URL trailer", anatomy.trailer),
    ]
    size.details = {
        "path": str(exe),
        "parts": dict(breakdown),
        "sections": {section.name: section.raw_size for section in anatomy.sections},
        "resources": {str(kind): length for kind, length in anatomy.resources.items()},
    }
    return size, breakdown


def first_line(command):
    try:
        finished = subprocess.run(command, capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return (finished.stdout.strip().splitlines() or [None])[0]


def machine_details():
    cpu = None
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    system = None
    try:
        for line in Path("/etc/os-release").read_text().splitlines():
            if line.startswith("PRETTY_NAME="):
                system = line.split("=", 1)[1].strip('"')
    except OSError:
        pass
    return {
        "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "cpu": cpu,
        "cores": os.cpu_count(),
        "system": system,
        "kernel": platform.release(),
        "wine": first_line(["wine", "--version"]),
        "host_compiler": first_line(["g++", "--version"]),
        "cross_compiler": first_line(["i686-w64-mingw32-g++-posix", "--version"]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host-build", type=Path, default=SOURCE_DIR / "build" / "host")
    parser.add_argument("--win32-build", type=Path, default=SOURCE_DIR / "build" / "win32")
    parser.add_argument("--out", type=Path, default=SOURCE_DIR / "build" / "bench" / "results.json")
    parser.add_argument("--repetitions", type=int, default=21, help="repetitions of each host benchmark")
    parser.add_argument("--min-time", type=float, default=0.05, help="seconds each repetition runs at least")
    parser.add_argument("--startup-rounds", type=int, default=10, help="starts of each program, after a warm-up")
    parser.add_argument("--handoff-rounds", type=int, default=10, help="hand-offs of each program, after a warm-up")
    parser.add_argument("--no-startup", action="store_true", help="leave out the measurements under Wine")
    parser.add_argument("--no-handoff", action="store_true", help="leave out the hand-off alone")
    parser.add_argument("--only-wine", action="store_true", help="leave out the host benchmarks")
    arguments = parser.parse_args()

    host = host_comparisons(arguments.host_build.resolve() / "bin", arguments.repetitions, arguments.min_time,
                            not arguments.only_wine)
    # The Wine session lives next to the results, and only for the start-up measurements.
    startup, memory = startup_comparisons(arguments.win32_build.resolve(), arguments.out.resolve().parent / "wine-session",
                                          arguments.startup_rounds, not arguments.no_startup)
    # A session of its own, with the stand-in browser registered: the start-up figures keep
    # the system's browser.
    handoff = handoff_comparison(arguments.win32_build.resolve(), arguments.host_build.resolve(),
                                 arguments.out.resolve().parent / "handoff", arguments.handoff_rounds,
                                 "--no-startup" if arguments.no_startup else "--no-handoff" if arguments.no_handoff else None)
    size, breakdown = executable_comparison(arguments.win32_build.resolve())
    comparisons = [startup, size, memory, handoff, *host]

    machine = machine_details()
    document = results_document(comparisons, {"machine": machine,
                                              "method": {"host_repetitions": arguments.repetitions,
                                                         "host_min_time_s": arguments.min_time,
                                                         "host_time": "CPU time per iteration, median of the repetitions",
                                                         "startup_rounds": arguments.startup_rounds,
                                                         "handoff_rounds": arguments.handoff_rounds}})
    write_results(arguments.out, document)
    chart = arguments.out.with_suffix(".png")
    why_no_chart = draw_results_chart(arguments.out, chart)

    print()
    print(format_table(comparisons, breakdown))
    print()
    for comparison in comparisons:
        for why in comparison.why_missing:
            print(f"  {comparison.key}: {why}")
        for variant in comparison.variants:
            for why in variant.why_missing:
                print(f"  {variant.key}: {why}")
        for failed in comparison.details.get("failed_starts", []):
            print(f"  {comparison.key}: a start failed: {failed}")
        for failed in comparison.details.get("failed_hand_offs", []):
            print(f"  {comparison.key}: a hand-off failed: {failed}")
    print(f"{summary_line(comparisons)}; {machine['cpu']}, {machine['date']}")
    print(f"results: {arguments.out}")
    print(f"chart: {chart}" if why_no_chart is None else f"chart: not drawn: {why_no_chart}")
    unmeasured = [comparison for comparison in comparisons if comparison.verdict == MISSING and not comparison.skipped_by]
    return 1 if unmeasured else 0


if __name__ == "__main__":
    sys.exit(main())
