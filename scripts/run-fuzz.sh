#!/usr/bin/env bash
# The `make fuzz` runner: every fuzzer of the fuzz tree (tests/fuzz, built with clang and
# libFuzzer) for FUZZ_SECONDS seconds each, FUZZ_JOBS of them at a time, each on the inputs
# it found in earlier runs and on the seeds made from the project's fixtures. One line per
# fuzzer says how it went; a finding names the file that holds its input (turn it into a
# regression test). Exit status 0 only when no fuzzer found anything.
#   FUZZ_SECONDS  how long each fuzzer runs (default 60)
#   FUZZ_JOBS     how many run at once (default 3)
#   FUZZ_BUILD    the fuzz tree (default build/fuzz; `make build-fuzz` builds it)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-3}

fuzzers=("$build"/bin/fuzz_*)
if [ ! -x "${fuzzers[0]}" ]; then
    echo "run-fuzz: no fuzzers in $build/bin (build them first: make build-fuzz)"
    exit 1
fi

interrupted() {
    echo
    echo "run-fuzz: interrupted"
    exit 130
}
trap interrupted INT TERM

echo "=== fuzz: ${#fuzzers[@]} fuzzers, ${seconds} s each, $jobs at a time (work in ${build#"$root"/}/work)"
running=0
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    mkdir -p "$build/work/$name"
    "$root/tests/fuzz/run-fuzzer.sh" "$fuzzer" "$seconds" "$build/work/$name" "$build/seeds/$name" \
        >"$build/work/$name/result" 2>&1 &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

passed=0
failed=0
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    result=$build/work/$name/result
    if head -n 1 "$result" | grep -q "^$name: passed"; then
        passed=$((passed + 1))
        head -n 1 "$result"
    else
        failed=$((failed + 1))
        cat "$result"
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
