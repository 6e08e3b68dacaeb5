#!/usr/bin/env bash
# The `make test` runner: every test layer in turn, each through CTest, then one line that
# sums them up. The layers:
#   host       build/host       unit tests of the portable core, the launcher's logic, the kit
#   host-asan  build/host-asan  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz       build/fuzz       each libFuzzer target of tests/fuzz for a few seconds
#   win32      build/win32      GoogleTest programs and end-to-end tests under Wine, inside
#                               one Wine session that nothing outlives (with-wine-session.sh)
# The trees must be built (`make test` builds them first); HOST_BUILD, ASAN_BUILD, FUZZ_BUILD and
# WIN32_BUILD name other build directories. Exit status 0 only when every layer ran and
# nothing failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

cores=$(nproc 2>/dev/null || echo 2)
clamp() { local n=$1 low=$2 high=$3; ((n < low)) && n=$low; ((n > high)) && n=$high; echo "$n"; }
# Unit tests are short and independent: one per core. Sanitised ones need about twice the
# memory. The Wine programs share one wineserver and one X display, so a few at a time; the
# end-to-end tests run alone anyway (RUN_SERIAL) as they share the launcher's mutex names.
host_jobs=$(clamp "$cores" 2 16)
asan_jobs=$(clamp $((cores / 2)) 2 8)
win32_jobs=$(clamp $((cores / 2)) 2 4)
# Each fuzzer keeps one core busy for its whole run.
fuzz_jobs=$(clamp $((cores / 2)) 2 6)

# Sanitizer reports must fail the test that triggers them, with a stack that says where.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:color=never}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:color=never}

total_passed=0
total_failed=0
broken_layers=()
summaries=()

interrupted() {
    echo
    echo "run-tests: interrupted"
    exit 130
}
trap interrupted INT TERM

# run_layer NAME BUILD_DIR JOBS [WRAPPER...]: runs one tree's tests and adds up its result
# from CTest's closing line "NN% tests passed, F tests failed out of M".
run_layer() {
    local name=$1 dir=$2 jobs=$3
    shift 3
    local log=$dir/run-tests.log
    echo "=== $name: ctest --test-dir ${dir#"$root"/} -j $jobs"
    if [ ! -f "$dir/CTestTestfile.cmake" ]; then
        echo "run-tests: $name: no build in $dir (build it first: make build build-asan)"
        broken_layers+=("$name")
        summaries+=("$name: not built")
        return
    fi
    "$@" ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        echo "run-tests: $name: CTest gave no result (exit $status); see $log"
        broken_layers+=("$name")
        summaries+=("$name: did not run to the end (exit $status)")
        return
    fi
    local failed total
    failed=$(sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    total_passed=$((total_passed + total - failed))
    total_failed=$((total_failed + failed))
    if [ "$failed" = 0 ] && [ "$status" != 0 ]; then
        # All tests passed and still CTest failed: something around them went wrong.
        broken_layers+=("$name")
        summaries+=("$name: $line (but ctest exited with $status)")
        return
    fi
    summaries+=("$name: $line")
}

host_build=${HOST_BUILD:-$root/build/host}
asan_build=${ASAN_BUILD:-$root/build/host-asan}
win32_build=${WIN32_BUILD:-$root/build/win32}
fuzz_build=${FUZZ_BUILD:-$root/build/fuzz}

run_layer host "$host_build" "$host_jobs"
run_layer host-asan "$asan_build" "$asan_jobs"
run_layer fuzz "$fuzz_build" "$fuzz_jobs"
# The session directory is the one the tree's own CTest fixture uses: the fixture finds the
# wrapper's session running and leaves it to the wrapper to end.
run_layer win32 "$win32_build" "$win32_jobs" "$root/tests/harness/with-wine-session.sh" --dir "$win32_build/wine-session"

echo
echo "=== summary (each layer's output is in BUILD_DIR/run-tests.log)"
for summary in "${summaries[@]}"; do
    echo "  $summary"
done
if [ ${#broken_layers[@]} -gt 0 ]; then
    echo "  layers that could not run: ${broken_layers[*]}"
fi
echo "$total_passed passed, $total_failed failed"

[ "$total_failed" = 0 ] && [ ${#broken_layers[@]} = 0 ]
