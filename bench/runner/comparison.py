"""One comparison of `make bench`: our figure against a reference figure, each the median of
repeated measurements taken in turns, and what their ratio says against the goal."""

import statistics
from dataclasses import dataclass, field

PASS = "pass"
FAIL = "fail"
REPORT = "report"  # no goal: the figure is measured and shown, not judged
MISSING = "missing"  # a side could not be measured; `why` says what was missing


def median(samples):
    """The median of the samples, or None when there are none. Medians, not means: on a
    shared machine a few runs are slowed down by others, and they must not move the figure."""
    values = [float(value) for value in samples if value is not None]
    return statistics.median(values) if values else None


@dataclass
class Comparison:
    key: str  # the results.json key
    what: str  # one line for people
    unit: str  # of ours and reference
    goal: float = None  # highest acceptable ratio; None: report only
    ours_samples: list = field(default_factory=list)
    reference_samples: list = field(default_factory=list)
    # A figure that is one number rather than a median (the executable's size), and the limit
    # it is held against.
    ours_value: float = None
    reference_value: float = None
    why_missing: list = field(default_factory=list)
    details: dict = field(default_factory=dict)
    # The same measurement taken other ways (the archive reader with each CRC path forced),
    # each against the same reference in the same run: shown under the figure, and kept in
    # its details, never in place of it.
    variants: list = field(default_factory=list)

    # The option that left the figure out on purpose (--no-startup, say): missing, but not
    # a failure of the run.
    skipped_by: str = None

    def skip(self, option):
        self.skipped_by = option
        self.why_missing.append(f"skipped ({option})")
        return self

    @property
    def ours(self):
        return self.ours_value if self.ours_value is not None else median(self.ours_samples)

    @property
    def reference(self):
        return self.reference_value if self.reference_value is not None else median(self.reference_samples)

    @property
    def ratio(self):
        ours, reference = self.ours, self.reference
        if ours is None or reference is None or reference <= 0:
            return None
        return ours / reference

    @property
    def verdict(self):
        if self.ratio is None:
            return MISSING
        if self.goal is None:
            return REPORT
        return PASS if self.ratio <= self.goal else FAIL

    def result_value(self):
        """What results.json keeps under the key: the ratio, or for a size compared with its
        limit the size itself."""
        return self.ratio

    def to_details(self):
        return {
            "what": self.what,
            "unit": self.unit,
            "ours": self.ours,
            "reference": self.reference,
            "ratio": self.ratio,
            "goal": self.goal,
            "verdict": self.verdict,
            "ours_samples": list(self.ours_samples),
            "reference_samples": list(self.reference_samples),
            **({"missing": list(self.why_missing)} if self.why_missing else {}),
            **self.details,
            **({"variants": {variant.key: variant.to_details() for variant in self.variants}} if self.variants else {}),
        }


@dataclass
class SizeLimit(Comparison):
    """A size held against a fixed limit: results.json keeps the size, the verdict compares it
    with the limit, and with the goal (a ratio to the limit) when there is one."""

    def result_value(self):
        return self.ours

    @property
    def verdict(self):
        if self.ours is None:
            return MISSING
        within = self.ours <= self.reference and (self.goal is None or self.ratio <= self.goal)
        return PASS if within else FAIL
