"""The pieces of `make bench` (bench/run_benchmarks.py): running the measurements and
putting their figures side by side."""
