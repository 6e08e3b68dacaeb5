"""The table `make bench` prints and the results.json it writes."""

import json

from .comparison import FAIL, MISSING, PASS, SizeLimit

# The keys of results.json, in the order of the table.
RESULT_KEYS = (
    "startup_ratio",
    "exe_bytes",
    "memory_login_ratio",
    "handoff_ratio",
    "paint_game_vs_memcpy",
    "paint_login_vs_memcpy",
    "partial_vs_full",
    "markup_vs_pugixml",
    "archive_vs_zlib",
    "decode_vs_libpng",
)


def results_document(comparisons, extra_details):
    """results.json: each key's number (null when it could not be measured), and under
    "details" everything the numbers came from."""
    by_key = {comparison.key: comparison for comparison in comparisons}
    if set(by_key) != set(RESULT_KEYS):
        raise ValueError(f"comparisons for {sorted(by_key)}, expected {sorted(RESULT_KEYS)}")
    document = {key: by_key[key].result_value() for key in RESULT_KEYS}
    document["details"] = {**extra_details, **{key: by_key[key].to_details() for key in RESULT_KEYS}}
    return document


def write_results(path, document):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n")


def _figure(value, unit):
    if value is None:
        return "-"
    if unit == "bytes":
        return f"{value:,.0f}"
    if unit == "MiB":
        return f"{value:.1f}"
    return f"{value:.3g}" if value < 100 else f"{value:,.0f}"


def _row(comparison, indent=""):
    limit = isinstance(comparison, SizeLimit)
    ratio = "-" if comparison.ratio is None else f"{comparison.ratio:.3f}"
    if limit:
        bound = comparison.reference if comparison.goal is None else comparison.goal * comparison.reference
        goal = "-" if bound is None else f"<= {bound:,.0f}"
    else:
        goal = "report" if comparison.goal is None else f"<= {comparison.goal:g}"
    return [
        indent + comparison.key,
        f"{_figure(comparison.ours, comparison.unit)} {comparison.unit}",
        "-" if limit else f"{_figure(comparison.reference, comparison.unit)} {comparison.unit}",
        ratio,
        goal,
        comparison.verdict,
    ]


def format_table(comparisons, size_breakdown):
    """The comparisons as a table, the executable's parts and each figure's variants under its
    row."""
    header = ["key", "ours", "reference", "ratio", "goal", "verdict"]
    rows = []
    for comparison in comparisons:
        rows.append(_row(comparison))
        rows += [_row(variant, indent="  ") for variant in comparison.variants]
        if comparison.key == "exe_bytes":
            rows += [[f"  {part}", f"{size:,} bytes", "", "", "", ""] for part, size in size_breakdown]
    widths = [max(len(row[column]) for row in [header, *rows]) for column in range(len(header))]
    lines = ["  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip() for row in [header, *rows]]
    lines.insert(1, "  ".join("-" * width for width in widths))
    return "\n".join(lines)


def summary_line(comparisons):
    judged = [comparison for comparison in comparisons if comparison.verdict in (PASS, FAIL)]
    met = sum(comparison.verdict == PASS for comparison in judged)
    missing = [comparison.key for comparison in comparisons if comparison.verdict == MISSING]
    line = f"{met} of {len(judged)} goals met"
    if missing:
        line += "; not measured: " + ", ".join(missing)
    return line
