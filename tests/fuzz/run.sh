#!/usr/bin/env bash
# Fuzzes one target with libFuzzer for a set time, everything built with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer.
#   tests/fuzz/run.sh store|picture|handover SECONDS
# FUZZ_JOBS=N runs N fuzzing processes at once (libFuzzer's -fork).
# The corpus grows in build/fuzz/corpus-TARGET (seeded from the repository's
# corpus); an input that breaks the target is written to build/fuzz/ as
# crash-* or leak-*: copy it into tests/fuzz/regressions/TARGET/ (create the
# folder for the first one, then run cmake again) so that the normal test run
# replays it from then on. Needs clang (scripts/install-deps.sh --fuzz installs it).
set -euo pipefail
"$(dirname "$0")/../../scripts/install-deps.sh" --fuzz
target=${1:?store, picture or handover}
seconds=${2:-60}
top=$(cd "$(dirname "$0")/../.." && pwd)
# Absolute, as the fuzzer runs from inside it.
build="$(realpath -m "${BUILD_DIR:-$top/build}")/fuzz"

CC=clang-19 CXX=clang++-19 cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_E2E=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "fuzz_$target"

corpus="$build/corpus-$target"
# A target that never failed has no regressions folder yet.
regressions=()
if [[ -d $top/tests/fuzz/regressions/$target ]]; then
  regressions=("$top/tests/fuzz/regressions/$target")
fi
mkdir -p "$corpus" "$build/runtime-$target"
chmod 700 "$build/runtime-$target"
cd "$build"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$build/runtime-$target"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan-system.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 ${FUZZ_JOBS:+-fork="$FUZZ_JOBS"} "$corpus" "$top/tests/fuzz/corpus/$target" \
  "${regressions[@]}"
