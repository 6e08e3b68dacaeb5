"""The picture of a `make bench` run: every figure as the ratio of ours to its reference, one
bar each on a logarithmic scale (a ratio of 2 lies as far from 1 as one of 0.5), each bar's
goal marked on it. Drawn with matplotlib from Debian's python3-matplotlib, which `make deps`
installs for Debian's own python3.

    python3 -m runner.chart build/bench/results.json build/bench/results.png
"""

import json
import subprocess
import sys
from pathlib import Path

from .comparison import FAIL, PASS
from .report import RESULT_KEYS

# Where Debian's python3-matplotlib is, when the python3 running `make bench` is another one.
DEBIAN_PYTHON = Path("/usr/bin/python3")
COLOURS = {PASS: "#3a8f4b", FAIL: "#c0392b"}
REPORT_COLOUR = "#7f8c8d"


def chart_rows(document):
    """(key, ratio, goal, verdict) for each key, in the table's order; ratio and goal are
    None where there is none."""
    rows = []
    for key in RESULT_KEYS:
        details = document["details"][key]
        ratio = details.get("ratio")
        goal = details.get("goal")
        rows.append((key, ratio, goal, details.get("verdict")))
    return rows


def draw(document, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch

    rows = chart_rows(document)
    machine = document["details"].get("machine", {})
    figure, axes = plt.subplots(figsize=(9, 0.55 * len(rows) + 1.6), dpi=110)
    positions = list(range(len(rows)))[::-1]
    measured = [ratio for _, ratio, _, _ in rows if ratio]
    goals = [goal for _, _, goal, _ in rows if goal]
    low = min(measured + goals + [1.0]) / 2
    high = max(measured + goals + [1.0]) * 2
    axes.set_xscale("log")
    axes.set_xlim(low, high)
    axes.axvline(1.0, color="#bbbbbb", linewidth=1, zorder=0)
    for position, (key, ratio, goal, verdict) in zip(positions, rows):
        if ratio:
            axes.barh(position, ratio - low, left=low, height=0.6, color=COLOURS.get(verdict, REPORT_COLOUR), zorder=2)
            # Right of the bar and of its goal mark, whichever ends later.
            axes.text(max(ratio, goal or 0) * 1.06, position, f"{ratio:.3g}", va="center", fontsize=8, zorder=3)
        else:
            axes.text(low * 1.1, position, "not measured", va="center", fontsize=8, color=REPORT_COLOUR)
        if goal:
            axes.plot([goal, goal], [position - 0.42, position + 0.42], color="black", linewidth=2.2, zorder=4)
    legend = [Line2D([], [], color="black", linewidth=2.2, label="goal")]
    legend += [Patch(color=colour, label=verdict) for verdict, colour in COLOURS.items()]
    legend.append(Patch(color=REPORT_COLOUR, label="no goal"))
    axes.set_yticks(positions)
    axes.set_yticklabels([key for key, _, _, _ in rows], fontsize=9)
    axes.set_xlabel("ours / reference (log scale; lower is better)")
    title = "make bench"
    if machine.get("date"):
        title += f", {machine['date']}"
    if machine.get("cpu"):
        title += f"\n{machine['cpu']}, {machine.get('cores')} cores"
    axes.set_title(title, fontsize=9)
    axes.legend(handles=legend, loc="lower right", fontsize=8)
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path)
    plt.close(figure)


def draw_results_chart(results_path, chart_path):
    """Draws the chart of results.json into chart_path; None when it did, else why not. Runs
    Debian's python3 for it when this interpreter has no matplotlib."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        if not DEBIAN_PYTHON.exists() or Path(sys.executable).resolve() == DEBIAN_PYTHON.resolve():
            return "matplotlib is missing (make deps installs python3-matplotlib)"
        # Whole paths: the other interpreter runs in the runner's folder.
        done = subprocess.run([str(DEBIAN_PYTHON), "-m", "runner.chart", str(Path(results_path).resolve()),
                               str(Path(chart_path).resolve())],
                              cwd=Path(__file__).resolve().parent.parent, capture_output=True, text=True,
                              timeout=300)
        if done.returncode != 0:
            last = (done.stderr.strip().splitlines() or ["no message"])[-1]
            return f"{DEBIAN_PYTHON} could not draw it: {last}"
        return None
    draw(json.loads(Path(results_path).read_text()), Path(chart_path))
    return None


def main(arguments):
    if len(arguments) != 2:
        sys.exit(__doc__)
    draw(json.loads(Path(arguments[0]).read_text()), Path(arguments[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
