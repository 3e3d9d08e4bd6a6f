#!/usr/bin/env bash
# The slower checks beside the plain test run: the whole test suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), then each
# libFuzzer target (build-fuzz, clang) run from its seed corpus for a bounded time.
#   scripts/extra-tests.sh ROOT JOBS       FUZZ_SECONDS=60 sets the time per target
set -euo pipefail

root=$(cd "${1:?usage: scripts/extra-tests.sh ROOT JOBS}" && pwd)
jobs=${2:-2}
fuzz_seconds=${FUZZ_SECONDS:-60}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== Sanitizer build of every test (build-asan)"
# Mesa's drivers, which SDL loads for the window tests, leak at exit and are
# unloaded before the leak check, so their frames have no name; the full
# unwinder reaches SDL's frames above them, which the suppression names.
printf 'leak:libSDL2\n' >"$scratch/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$scratch/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Light optimisation and line tables only: the build is most of the time spent here.
cmake -S "$root" -B "$root/build-asan" -DVEXTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"

echo "== Fuzzing, ${fuzz_seconds} s per target (build-fuzz)"
export ASAN_OPTIONS=detect_leaks=1
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DVEXTREL_SANITIZE=ON -DVEXTREL_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs" --target fuzz_library fuzz_music fuzz_check
for name in library music check; do
    # The checker's agreement target takes the library target's inputs.
    seeds=$name
    [ "$name" = check ] && seeds=library
    # New inputs go to the scratch corpus; the committed seeds stay as they are.
    mkdir -p "$scratch/$name"
    status=0
    "$root/build-fuzz/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$scratch/" \
        "$scratch/$name" "$root/fuzz/corpus/$seeds" >"$scratch/$name.log" 2>&1 || status=$?
    grep -e '^stat::number_of_executed_units' -e '^Done' "$scratch/$name.log" | sed "s/^/fuzz_$name: /"
    if [ "$status" -ne 0 ]; then
        tail -40 "$scratch/$name.log" >&2
        for found in "$scratch"/crash-* "$scratch"/timeout-* "$scratch"/oom-* "$scratch"/leak-*; do
            if [ -e "$found" ]; then
                echo "the input ($found):" >&2
                od -c "$found" | head -20 >&2
            fi
        done
        echo "fuzz_$name failed (status $status)" >&2
        exit 1
    fi
done
echo "== Extra tests passed"
