"""Runs a Google Benchmark program so that the benchmarks compared with one another take
turns: every repetition of each runs in a random order among the repetitions of the others
(--benchmark_enable_random_interleaving), so that a slow spell of a shared machine falls on
both sides alike. Each repetition's time is kept; the comparison takes medians."""

import json
import re
import subprocess
from dataclasses import dataclass, field

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


@dataclass
class BenchmarkRun:
    samples: dict = field(default_factory=dict)  # benchmark name -> CPU time of each repetition, in ns
    errors: dict = field(default_factory=dict)  # benchmark name -> why it did not run
    failure: str = None  # why the program itself gave nothing

    def times(self, name):
        return self.samples.get(name, [])

    def why_missing(self, name, program):
        if self.failure:
            return f"{program}: {self.failure}"
        if name in self.errors:
            return f"{program}: {name}: {self.errors[name]}"
        if name not in self.samples:
            return f"{program} has no benchmark {name}"
        return None


def parse_report(text):
    """The repetitions of each benchmark in a --benchmark_format=json report."""
    run = BenchmarkRun()
    for entry in json.loads(text).get("benchmarks", []):
        name = entry.get("run_name", entry.get("name"))
        if entry.get("error_occurred"):
            run.errors[name] = entry.get("error_message", "it failed")
            continue
        if entry.get("run_type", "iteration") != "iteration":
            continue  # aggregates: the runner makes its own
        scale = NANOSECONDS.get(entry.get("time_unit", "ns"), 1.0)
        run.samples.setdefault(name, []).append(entry["cpu_time"] * scale)
    return run


def run_benchmarks(program, names, repetitions, min_time, timeout):
    """Runs exactly the named benchmarks of PROGRAM, interleaved, REPETITIONS times each."""
    pattern = "^(" + "|".join(re.escape(name) for name in names) + ")$"
    command = [
        str(program),
        f"--benchmark_filter={pattern}",
        f"--benchmark_repetitions={repetitions}",
        f"--benchmark_min_time={min_time}",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_format=json",
    ]
    try:
        finished = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except FileNotFoundError:
        return BenchmarkRun(failure="not built")
    except subprocess.TimeoutExpired:
        return BenchmarkRun(failure=f"still ran after {timeout} s")
    if finished.returncode != 0:
        last = (finished.stderr.strip().splitlines() or ["no message"])[-1]
        return BenchmarkRun(failure=f"exit code {finished.returncode}: {last}")
    try:
        return parse_report(finished.stdout)
    except (json.JSONDecodeError, KeyError) as error:
        return BenchmarkRun(failure=f"unreadable report ({error})")
