"""The bench runner's own arithmetic and readers: medians, verdicts, results.json's keys, the
chart, and the reports it reads (Google Benchmark's JSON, the start-up and hand-off timers'
lines, the login page's PLAY link, a PE image).
Run by CTest in the host tree; nothing here is timed."""

import json
import struct
import tempfile
import unittest
from pathlib import Path

from runner.chart import chart_rows, draw
from runner.comparison import FAIL, MISSING, PASS, REPORT, Comparison, SizeLimit, median
from runner.google_benchmark import parse_report
from runner.handoff import parse_handoff_output, play_address
from runner.pe_anatomy import RT_GROUP_ICON, RT_ICON, read_pe_anatomy
from runner.report import RESULT_KEYS, format_table, results_document, summary_line
from runner.startup import parse_timer_output, windows_path


class MedianAndVerdict(unittest.TestCase):
    def test_median_of_odd_and_even_counts_and_of_nothing(self):
        self.assertEqual(median([5, 1, 3]), 3)
        self.assertEqual(median([4, 1, 3, 2]), 2.5)
        self.assertIsNone(median([]))

    def test_one_slow_run_does_not_move_the_figure(self):
        self.assertEqual(median([10, 10, 11, 10, 400]), 10)

    def test_ratio_is_ours_over_the_reference(self):
        comparison = Comparison("k", "what", "us", 1.1, ours_samples=[3, 3, 3], reference_samples=[2, 2, 2])
        self.assertAlmostEqual(comparison.ratio, 1.5)
        self.assertEqual(comparison.result_value(), comparison.ratio)

    def test_verdicts(self):
        cases = [
            ("at the goal", [11], [10], 1.1, PASS),
            ("over it", [12], [10], 1.1, FAIL),
            ("no goal", [12], [10], None, REPORT),
            ("ours missing", [], [10], 1.1, MISSING),
            ("reference missing", [12], [], 1.1, MISSING),
            ("reference zero", [12], [0], 1.1, MISSING),
        ]
        for name, ours, reference, goal, verdict in cases:
            with self.subTest(name):
                comparison = Comparison("k", "what", "us", goal, ours_samples=ours, reference_samples=reference)
                self.assertEqual(comparison.verdict, verdict)

    def test_a_size_is_kept_as_itself_and_held_against_its_limit(self):
        size = SizeLimit("exe_bytes", "what", "bytes", ours_value=1000, reference_value=1024)
        self.assertEqual(size.result_value(), 1000)
        self.assertEqual(size.verdict, PASS)
        self.assertEqual(SizeLimit("exe_bytes", "what", "bytes", ours_value=1025, reference_value=1024).verdict, FAIL)
        self.assertEqual(SizeLimit("exe_bytes", "what", "bytes", reference_value=1024).verdict, MISSING)

    def test_a_size_with_a_goal_must_be_within_the_goal_too(self):
        for ours, verdict in ((900, PASS), (921, PASS), (922, FAIL), (1100, FAIL)):
            with self.subTest(ours):
                size = SizeLimit("exe_bytes", "what", "bytes", goal=0.9, ours_value=ours, reference_value=1024)
                self.assertEqual(size.verdict, verdict)
        table = format_table([SizeLimit("exe_bytes", "what", "bytes", goal=0.5, ours_value=1, reference_value=1000)],
                             [])
        self.assertIn("<= 500", table)


def all_comparisons(missing=(), goal_less=()):
    comparisons = []
    for key in RESULT_KEYS:
        if key == "exe_bytes":
            comparisons.append(SizeLimit(key, "size", "bytes", ours_value=900, reference_value=1024))
        elif key in missing:
            comparisons.append(Comparison(key, "what", "us", 1.0, why_missing=["not built"]))
        else:
            goal = None if key in goal_less else 1.0
            comparisons.append(Comparison(key, "what", "us", goal, ours_samples=[1, 2, 3], reference_samples=[4]))
    return comparisons


class ResultsDocument(unittest.TestCase):
    def test_exactly_the_keys_as_numbers_and_the_details_beside_them(self):
        document = results_document(all_comparisons(), {"machine": {"cpu": "x"}})
        self.assertEqual(set(document), set(RESULT_KEYS) | {"details"})
        self.assertEqual(document["exe_bytes"], 900)
        self.assertEqual(document["markup_vs_pugixml"], 0.5)
        self.assertEqual(document["details"]["machine"], {"cpu": "x"})
        self.assertEqual(document["details"]["markup_vs_pugixml"]["ours_samples"], [1, 2, 3])
        json.dumps(document)  # it must serialise as it stands

    def test_a_figure_that_could_not_be_measured_is_null_with_the_reason(self):
        document = results_document(all_comparisons(missing={"startup_ratio"}), {})
        self.assertIsNone(document["startup_ratio"])
        self.assertEqual(document["details"]["startup_ratio"]["missing"], ["not built"])
        self.assertEqual(document["details"]["startup_ratio"]["verdict"], MISSING)

    def test_every_key_must_be_there(self):
        with self.assertRaises(ValueError):
            results_document(all_comparisons()[1:], {})

    def test_the_table_has_a_row_for_each_key_and_each_part(self):
        table = format_table(all_comparisons(), [("code (.text)", 700), ("skin package", 200)])
        for key in RESULT_KEYS:
            self.assertIn(key, table)
        self.assertIn("code (.text)", table)
        self.assertIn("700 bytes", table)

    def test_variants_show_under_their_figure_and_in_its_details_only(self):
        comparisons = all_comparisons()
        archive = next(comparison for comparison in comparisons if comparison.key == "archive_vs_zlib")
        archive.variants = [
            Comparison("archive_vs_zlib with Carryless128", "what", "us", 1.0, ours_samples=[6],
                       reference_samples=[4]),
            Comparison("archive_vs_zlib with Carryless512", "what", "us", 1.0, reference_samples=[4],
                       why_missing=["not on this processor"]),
        ]
        document = results_document(comparisons, {})
        self.assertEqual(document["archive_vs_zlib"], 0.5)
        self.assertEqual(set(document), set(RESULT_KEYS) | {"details"})
        variants = document["details"]["archive_vs_zlib"]["variants"]
        self.assertEqual(variants["archive_vs_zlib with Carryless128"]["ratio"], 1.5)
        self.assertEqual(variants["archive_vs_zlib with Carryless128"]["verdict"], FAIL)
        self.assertEqual(variants["archive_vs_zlib with Carryless512"]["verdict"], MISSING)
        self.assertEqual(variants["archive_vs_zlib with Carryless512"]["missing"], ["not on this processor"])
        lines = format_table(comparisons, []).splitlines()
        row = next(index for index, line in enumerate(lines) if line.startswith("archive_vs_zlib "))
        self.assertTrue(lines[row + 1].startswith("  archive_vs_zlib with Carryless128 "))
        self.assertIn("1.500", lines[row + 1])
        self.assertTrue(lines[row + 2].startswith("  archive_vs_zlib with Carryless512 "))


class FiguresWithoutAGoal(unittest.TestCase):
    def test_reported_in_the_table_and_the_results_not_judged(self):
        comparisons = all_comparisons(goal_less={"handoff_ratio"})
        document = results_document(comparisons, {})
        self.assertEqual(document["handoff_ratio"], 0.5)
        self.assertIsNone(document["details"]["handoff_ratio"]["goal"])
        self.assertEqual(document["details"]["handoff_ratio"]["verdict"], REPORT)
        row = next(line for line in format_table(comparisons, []).splitlines() if line.startswith("handoff_ratio"))
        self.assertEqual(row.split()[-2:], ["report", "report"])
        judged = len(RESULT_KEYS) - 1
        self.assertTrue(summary_line(comparisons).startswith(f"{judged} of {judged} goals met"))

    def test_one_left_out_on_purpose_is_missing_and_says_by_what(self):
        skipped = Comparison("handoff_ratio", "what", "ms").skip("--no-handoff")
        self.assertEqual(skipped.verdict, MISSING)
        self.assertEqual(skipped.skipped_by, "--no-handoff")
        self.assertEqual(skipped.to_details()["missing"], ["skipped (--no-handoff)"])
        self.assertIsNone(Comparison("k", "what", "ms", why_missing=["not built"]).skipped_by)


class Chart(unittest.TestCase):
    def test_a_row_for_each_key_with_its_ratio_and_goal(self):
        document = results_document(all_comparisons(missing={"startup_ratio"}, goal_less={"handoff_ratio"}), {})
        rows = chart_rows(document)
        self.assertEqual([row[0] for row in rows], list(RESULT_KEYS))
        by_key = {key: (ratio, goal, verdict) for key, ratio, goal, verdict in rows}
        self.assertEqual(by_key["markup_vs_pugixml"], (0.5, 1.0, PASS))
        self.assertEqual(by_key["startup_ratio"], (None, 1.0, MISSING))
        self.assertEqual(by_key["handoff_ratio"], (0.5, None, REPORT))

    def test_draws_a_picture_where_matplotlib_is_at_hand(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("matplotlib is not installed for this python3")
        document = results_document(all_comparisons(missing={"startup_ratio"}), {"machine": {"cpu": "x"}})
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "chart.png"
            draw(document, path)
            self.assertEqual(path.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")


class GoogleBenchmarkReport(unittest.TestCase):
    REPORT = {
        "benchmarks": [
            {"name": "Ours", "run_name": "Ours", "run_type": "iteration", "cpu_time": 2.0, "time_unit": "us"},
            {"name": "Peer", "run_name": "Peer", "run_type": "iteration", "cpu_time": 3000.0, "time_unit": "ns"},
            {"name": "Ours", "run_name": "Ours", "run_type": "iteration", "cpu_time": 4.0, "time_unit": "us"},
            {"name": "Ours_median", "run_name": "Ours", "run_type": "aggregate", "cpu_time": 3.0, "time_unit": "us"},
            {"name": "Broken", "run_name": "Broken", "run_type": "iteration", "error_occurred": True,
             "error_message": "the layout did not build"},
        ]
    }

    def test_each_repetition_in_nanoseconds_and_no_aggregates(self):
        run = parse_report(json.dumps(self.REPORT))
        self.assertEqual(run.times("Ours"), [2000.0, 4000.0])
        self.assertEqual(run.times("Peer"), [3000.0])

    def test_a_failed_and_an_absent_benchmark_say_why(self):
        run = parse_report(json.dumps(self.REPORT))
        self.assertEqual(run.times("Broken"), [])
        self.assertIn("the layout did not build", run.why_missing("Broken", "prog"))
        self.assertIn("has no benchmark Gone", run.why_missing("Gone", "prog"))
        self.assertIsNone(run.why_missing("Ours", "prog"))


class StartupTimerOutput(unittest.TestCase):
    def test_measured_starts_without_the_warm_up_and_the_session_chatter(self):
        text = "\n".join([
            "wine-session: ready in 12.0 s",
            '{"program":"launcher","round":0,"warmup":true,"ok":true,"window_ms":1,"first_frame_ms":900,"peak_working_set_bytes":5}',
            '{"program":"launcher","round":1,"warmup":false,"ok":true,"window_ms":1,"first_frame_ms":250.5,"peak_working_set_bytes":7}',
            '{"program":"reference","round":1,"warmup":false,"ok":true,"window_ms":1,"first_frame_ms":180,"peak_working_set_bytes":3}',
            '{"program":"reference","round":2,"warmup":false,"ok":false,"error":"it never made a window"}',
        ])
        run = parse_timer_output(text)
        self.assertEqual(run.first_frame_ms, {"launcher": [250.5], "reference": [180]})
        self.assertEqual(run.peak_working_set, {"launcher": [7], "reference": [3]})
        self.assertEqual(run.errors, ["reference, round 2: it never made a window"])

    def test_paths_as_the_prefix_sees_them(self):
        self.assertEqual(windows_path("/work/main/skin/loginBg.png"), "Z:\\work\\main\\skin\\loginBg.png")


class HandOffTimerOutput(unittest.TestCase):
    def test_measured_hand_offs_without_the_warm_up_the_registration_and_the_session_chatter(self):
        text = "\n".join([
            "wine-session: ready in 12.0 s",
            '{"dll":"Z:\\\\b\\\\standin_browser.dll","entryPoint":"DllRegisterServer","result":"0x00000000"}',
            '{"program":"launcher","round":0,"warmup":true,"ok":true,"page_ready_ms":300,"window_ms":40,'
            '"answer_ms":50,"first_frame_ms":90,"window":[0,0,1920,1060]}',
            '{"program":"launcher","round":1,"warmup":false,"ok":true,"page_ready_ms":210,"window_ms":27,'
            '"answer_ms":39,"first_frame_ms":54.5,"window":[0,0,1920,1060]}',
            '{"program":"reference","round":1,"warmup":false,"ok":true,"page_ready_ms":110,"window_ms":13,'
            '"answer_ms":22,"first_frame_ms":31,"window":[0,0,1920,1060]}',
            '{"program":"launcher","round":2,"warmup":false,"ok":true,"page_ready_ms":215,"window_ms":25,'
            '"answer_ms":34,"first_frame_ms":48,"window":[0,0,1920,1060]}',
            '{"program":"reference","round":2,"warmup":false,"ok":false,"error":"it never made its game window"}',
        ])
        run = parse_handoff_output(text)
        self.assertEqual(run.first_frame_ms, {"launcher": [54.5, 48], "reference": [31]})
        self.assertEqual(run.window_ms, {"launcher": [27, 25], "reference": [13]})
        # Each window once, however many hand-offs showed it there.
        self.assertEqual(run.windows, {"launcher": [[0, 0, 1920, 1060]], "reference": [[0, 0, 1920, 1060]]})
        self.assertEqual(run.errors, ["reference, round 2: it never made its game window"])
        self.assertIsNone(run.failure)

    def test_a_line_that_is_no_json_is_an_error_not_a_figure(self):
        with self.assertRaises(ValueError):
            parse_handoff_output('{"program":"launcher", cut off')


class PlayLink(unittest.TestCase):
    def test_the_address_behind_the_login_pages_play_link(self):
        cases = [
            ("as served", '<a id="play" class="play" href="http://127.0.0.1:8080/Client/play?server=1&amp;client=1">',
             "http://127.0.0.1:8080/Client/play?server=1&client=1"),
            ("another link first", '<a id="news" href="/news"> <a id="play" href="http://h/p?client=1">',
             "http://h/p?client=1"),
            ("no play link", '<a id="news" href="/news">', None),
            ("a play link without an address", '<a id="play" class="play">', None),
        ]
        for name, page, address in cases:
            with self.subTest(name):
                self.assertEqual(play_address(page), address)


def tiny_pe32(resources, trailer=b""):
    """A PE32 image with a .text section of 0x200 bytes and a .rsrc section holding RESOURCES
    ({type: [data, ...]}, a type being a number or a name), then TRAILER."""
    file_alignment = 0x200
    text_rva, rsrc_rva = 0x1000, 0x2000
    # The resource section: root directory, one type directory each, one name directory each,
    # then data entries, names and data.
    types = list(resources.items())
    directory = bytearray()

    def directory_header(entries):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, entries)

    root_size = 16 + 8 * len(types)
    name_directories_at = root_size
    name_directory_sizes = [16 + 8 * len(items) for _, items in types]
    data_entries_at = name_directories_at + sum(name_directory_sizes)
    data_entry_count = sum(len(items) for _, items in types)
    strings_at = data_entries_at + 16 * data_entry_count
    strings = bytearray()
    string_offsets = {}
    for kind, _ in types:
        if isinstance(kind, str):
            string_offsets[kind] = strings_at + len(strings)
            strings += struct.pack("<H", len(kind)) + kind.encode("utf-16-le")
    data_at = strings_at + len(strings)

    directory += directory_header(len(types))
    offset = name_directories_at
    for (kind, _), size in zip(types, name_directory_sizes):
        name_field = (0x80000000 | string_offsets[kind]) if isinstance(kind, str) else kind
        directory += struct.pack("<II", name_field, 0x80000000 | offset)
        offset += size
    entry = data_entries_at
    for _, items in types:
        directory += directory_header(len(items))
        for index in range(len(items)):
            directory += struct.pack("<II", 100 + index, entry)  # a data entry, not a directory
            entry += 16
    payload = bytearray()
    for _, items in types:
        for item in items:
            directory += struct.pack("<IIII", rsrc_rva + data_at + len(payload), len(item), 0, 0)
            payload += item
    directory += strings + payload
    rsrc = bytes(directory) + b"\0" * (-len(directory) % file_alignment)

    headers = bytearray(0x400)
    headers[0:2] = b"MZ"
    struct.pack_into("<I", headers, 0x3C, 0x80)
    headers[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", headers, 0x84, 0x14C, 2, 0, 0, 0, 224, 0x102)
    optional = 0x98
    struct.pack_into("<H", headers, optional, 0x10B)
    struct.pack_into("<I", headers, optional + 92, 16)  # NumberOfRvaAndSizes
    struct.pack_into("<II", headers, optional + 96 + 8 * 2, rsrc_rva, len(directory))
    table = optional + 224
    struct.pack_into("<8sIIII", headers, table, b".text", 0x180, text_rva, 0x200, 0x400)
    struct.pack_into("<8sIIII", headers, table + 40, b".rsrc", len(directory), rsrc_rva, len(rsrc), 0x600)
    return bytes(headers) + b"\xCC" * 0x200 + rsrc + trailer


class PeAnatomy(unittest.TestCase):
    def test_sections_resources_by_type_and_the_trailer(self):
        image = tiny_pe32({"ZIPRES": [b"z" * 300], RT_ICON: [b"i" * 40, b"j" * 24], RT_GROUP_ICON: [b"g" * 20]},
                          trailer=b"|http://a|http://b")
        anatomy = read_pe_anatomy(image)
        self.assertEqual(anatomy.file_size, len(image))
        self.assertEqual(anatomy.headers, 0x400)
        self.assertEqual(anatomy.section_size(".text"), 0x200)
        self.assertEqual(anatomy.resource_size("ZIPRES"), 300)
        self.assertEqual(anatomy.resource_size(RT_ICON, RT_GROUP_ICON), 84)
        self.assertEqual(anatomy.trailer, len(b"|http://a|http://b"))

    def test_not_an_image(self):
        with self.assertRaises(Exception):
            read_pe_anatomy(b"PK\3\4 not an executable")


if __name__ == "__main__":
    unittest.main()
