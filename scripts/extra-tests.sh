#!/usr/bin/env bash
# The slower checks beside the plain test run: the whole test suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), its vextrel-check
# --fix killed at random moments first, then each libFuzzer target (build-fuzz,
# clang) run from its seed corpus for a bounded time.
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
# A window test starts the program as another user, whose leak check reads the
# suppressions too.
chmod a+rx "$scratch"
chmod a+r "$scratch/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$scratch/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Light optimisation and line tables only: the build is most of the time spent here.
cmake -S "$root" -B "$root/build-asan" -DVEXTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" >/dev/null
cmake --build "$root/build-asan" -j"$jobs"

echo "== vextrel-check --fix killed at random moments (build-asan)"
# After every kill the file is whole, the original or the mended one; SIGTERM
# leaves no temporary; SIGKILL may leave one, which the next check names and the
# next --fix removes before it mends the file.
check=$root/build-asan/tools/vextrel-check
lib=$scratch/kill-lib
mkdir -p "$lib"
printf 'a.txt\r\n' >"$lib/vextrel.ini"
awk 'BEGIN { print "Title"; for (k = 0; k < 330000; k++) printf "PHRASE NUMBER %d OF THE LIST,CATEGORY %d\n", k, k % 50 }' >"$scratch/original.txt"
# The shortest of three whole runs bounds the random moments.
run_ms=
for _ in 1 2 3; do
    cp "$scratch/original.txt" "$lib/a.txt"
    start=$(date +%s%N)
    "$check" --fix "$lib" >/dev/null
    ms=$((($(date +%s%N) - start) / 1000000 + 1))
    [ -z "$run_ms" ] || [ "$ms" -lt "$run_ms" ] && run_ms=$ms
done
cp "$lib/a.txt" "$scratch/mended.txt"
cmp -s "$scratch/original.txt" "$scratch/mended.txt" && { echo "--fix mended nothing" >&2; exit 1; }
temporaries() { find "$lib" -maxdepth 1 -name '.vextrel-fix-*' -printf '%f\n'; }
declare -A ended=()
random_ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
for kill in $(seq 1 30); do
    signal=TERM
    [ $((kill % 2)) -eq 0 ] && signal=KILL
    cp "$scratch/original.txt" "$lib/a.txt"
    "$check" --fix "$lib" >/dev/null 2>&1 &
    pid=$!
    # Every other pair of kills waits for the temporary to appear, so that kills
    # while it is written are among them however short that moment is.
    if [ $((kill / 2 % 2)) -eq 0 ]; then
        sleep "$(random_ms $((RANDOM % run_ms)))"
    else
        while [ -z "$(temporaries)" ] && kill -0 "$pid" 2>/dev/null; do :; done
        sleep "$(random_ms $((RANDOM % 20)))"
    fi
    kill -s "$signal" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if cmp -s "$lib/a.txt" "$scratch/original.txt"; then state=original
    elif cmp -s "$lib/a.txt" "$scratch/mended.txt"; then state=mended
    else echo "kill $kill (SIG$signal): a.txt is neither the original nor the mended file" >&2; exit 1
    fi
    left=$(temporaries)
    if [ -n "$left" ]; then
        [ "$signal" = TERM ] && { echo "kill $kill (SIGTERM) left $left" >&2; exit 1; }
        state="$state, a temporary left"
        named=$("$check" "$lib" || true)
        for name in $left; do
            grep -qF "$name: warning: a temporary copy left by a vextrel-check --fix" <<<"$named" ||
                { echo "kill $kill: the check does not name $name" >&2; exit 1; }
        done
    fi
    ended["SIG$signal: $state"]=$((${ended["SIG$signal: $state"]:-0} + 1))
    "$check" --fix "$lib" >/dev/null || true
    [ -z "$(temporaries)" ] || { echo "kill $kill: --fix after it left $(temporaries)" >&2; exit 1; }
    cmp -s "$lib/a.txt" "$scratch/mended.txt" || { echo "kill $kill: the next --fix did not mend a.txt" >&2; exit 1; }
done
echo "30 kills, half at a random moment of the ${run_ms} ms of a whole run on a $(stat -c %s "$scratch/original.txt")-byte file, half while its copy is written:"
for state in "${!ended[@]}"; do echo "  ${ended[$state]} $state"; done | sort -k2

echo "== The tests under the sanitizers (build-asan)"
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
