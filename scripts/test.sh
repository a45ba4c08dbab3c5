#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test;
# then builds again with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test once more. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
out="${BUILD_DIR:-$top/build}"

# Run through sudo in a user's checkout, the build is given back to the
# checkout's owner at the end, so that the user's own runs can write to it.
owner=$(stat -c %u:%g "$top")
if [[ $(id -u) -eq 0 && ${owner%:*} != 0 && $out == "$top"/* ]]; then
  trap 'chown -R --from=0 "$owner" "$out" 2>/dev/null || true' EXIT
fi

echo "== formatting"
sources() {
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$top" ls-files '*.cpp' '*.h' '*.c'
  else
    (cd "$top" && find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
  fi
}
(cd "$top" && sources | xargs clang-format-19 --dry-run --Werror)

echo "== shell scripts"
# Every script the tests and tools run, and .ci/run. From the top of the tree, so
# that -x finds the files named by "# shellcheck source=" directives.
shell_scripts() {
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$top" ls-files '*.sh'
  else
    (cd "$top" && find . -path ./build -prune -o -name '*.sh' -print)
  fi
  echo .ci/run
}
(cd "$top" && shell_scripts | xargs shellcheck -x)

echo "== build (warnings are errors)"
cmake -S "$top" -B "$out/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON >/dev/null
cmake --build "$out/test" -j"$jobs"
echo "== tests"
E2E_ARTIFACTS="$out/test/e2e-artifacts" ctest --test-dir "$out/test" --output-on-failure -j"$jobs"

echo "== the Debian package, installed with apt-get and started"
# It changes the machine's own packages, so only CI (as root) does it; the
# throwaway root of scripts/ci-fresh-root.sh is CI too.
if [[ $(id -u) -eq 0 && ${CI:-} == true ]]; then
  bash "$top/packaging/check-installed.sh" "$out/test"
else
  echo "skipped: packaging/check-installed.sh installs the package into this machine, so it runs only"
  echo "as root with CI=true (in CI, or in a throwaway root: sudo bash scripts/ci-fresh-root.sh)"
fi

echo "== build with clang (address and undefined-behaviour sanitizers, warnings are errors)"
# The second compiler sees what GCC lets pass. clang-19 is in Debian 12 and 13;
# its sanitizer runtime asks its own allocator where a dynamic TLS block
# begins, so GCC 12's guess from a glibc 2.19 header (which once killed
# LeakSanitizer's tracer at the exit of a test that passed) is not made.
CC=clang-19 CXX=clang++-19 cmake -S "$top" -B "$out/asan-clang" -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON -DQV_SANITIZE=ON >/dev/null
cmake --build "$out/asan-clang" -j"$jobs"
echo "== tests under the sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan-system.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
E2E_ARTIFACTS="$out/asan-clang/e2e-artifacts" ctest --test-dir "$out/asan-clang" --output-on-failure -j"$jobs"
