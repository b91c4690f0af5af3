#!/usr/bin/env bash
# Builds the Windows runner's cross build (up to date: nothing to do) and
# runs its tests under wine on a private Xvfb display. The main build's ctest
# runs this as one test, so the result shows in its summary.
#   run_wine_tests.sh SOURCE_ROOT BUILD_DIR
set -euo pipefail
source_root=$1
build_dir=$2

for tool in wine xvfb-run x86_64-w64-mingw32-g++; do
  command -v "$tool" >/dev/null || { echo "run_wine_tests: $tool is missing; run scripts/setup" >&2; exit 1; }
done

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$source_root/runner/windows" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_root/cmake/mingw-w64-x86_64.cmake"
fi
cmake --build "$build_dir" -j 2

# Every test runs twice: on a 3840 x 2160 screen, where the runner's window
# fits as asked for at every DPI, and on a 1920 x 1080 one, where from 125 %
# on it must be fitted to the screen. Each screen size is a display of its
# own; the test fixture starts the wine prefixes' servers on it.
status=0
cd "$build_dir"
for screen in 3840x2160 1920x1080; do
  # A display number picked at random rather than the first free one from
  # :99 up, which other test runs on the same machine start at too.
  display=
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    n=$((200 + RANDOM % 600))
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "run_wine_tests: no free X display number" >&2; exit 1; }
  echo "run_wine_tests: screen $screen"
  # Two tests at a time: they share the machine with the rest of the suite.
  TARVELION_EXPECT_SCREEN=$screen xvfb-run -n "$display" -s "-screen 0 ${screen}x24 -nolisten tcp" \
    ctest --output-on-failure -j 2 --timeout 300 || status=1
done
exit $status
