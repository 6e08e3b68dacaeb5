#!/usr/bin/env bash
# Runs one fuzzer for a while and says in one line how it went.
# Usage: run-fuzzer.sh FUZZER SECONDS WORKDIR SEEDDIR
#   WORKDIR/corpus    the inputs found so far; kept between runs, so each run starts where
#                     the last one stopped (new inputs go here, never into the seeds)
#   WORKDIR/findings  the input of each finding (crash-*, leak-*, timeout-*, oom-*)
#   WORKDIR/last.log  libFuzzer's output of this run
# A dictionary next to this script named after the fuzzer (fuzz_markup.dict) is used when
# there is one. Exit status 0 when the fuzzer found nothing, libFuzzer's status otherwise.
set -uo pipefail

fuzzer=$1
seconds=$2
work=$3
seeds=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name=$(basename "$fuzzer")

mkdir -p "$work/corpus" "$work/findings" "$seeds"
log=$work/last.log

options=(
    -max_total_time="$seconds"
    # An input that takes this long is a hang, not a slow case: every input is small.
    -timeout=10
    # A 32-bit launcher has 2 GiB of address space, and no skin picture may take half of it:
    # an input that makes the code under test ask for a gigabyte (a decompression bomb, a
    # header that lies about its size) is a finding.
    -rss_limit_mb=1024
    -malloc_limit_mb=1024
    -artifact_prefix="$work/findings/"
    -print_final_stats=1
)
[ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")

"$fuzzer" "${options[@]}" "$work/corpus" "$seeds" >"$log" 2>&1
status=$?

runs=$(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 runs in \2 s/p' "$log" | tail -n 1)
coverage=$(sed -nE 's/^#[0-9]+[[:space:]]+DONE[[:space:]]+cov: ([0-9]+).*/\1/p' "$log" | tail -n 1)
if [ "$status" = 0 ]; then
    echo "$name: passed (${runs:-no runs}, coverage ${coverage:-?}, corpus $(ls "$work/corpus" | wc -l) inputs)"
    exit 0
fi

what=$(grep -m 1 -E '^SUMMARY: |ERROR: libFuzzer: |broken promise: ' "$log" | sed -E 's/^==[0-9]+== ?//')
input=$(sed -nE 's/.*Test unit written to (.*)$/\1/p' "$log" | tail -n 1)
echo "$name: FAILED (exit $status): ${what:-see the log}"
[ -n "$input" ] && echo "$name: the input is $input"
echo "$name: log: $log"
# The stack of the finding, for whoever reads the test's output.
grep -E -A 30 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|broken promise' "$log" | head -n 60
exit "$status"
