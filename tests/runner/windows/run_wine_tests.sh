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

# A display number picked at random rather than the first free one from :99
# up, which other test runs on the same machine start at too.
display=
for _ in 1 2 3 4 5 6 7 8 9 10; do
  n=$((200 + RANDOM % 600))
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "run_wine_tests: no free X display number" >&2; exit 1; }

cd "$build_dir"
# The screen is large enough for the runner's window at 144 DPI. Two tests at
# a time: they share the machine with the rest of the suite.
exec xvfb-run -n "$display" -s "-screen 0 3840x2160x24 -nolisten tcp" ctest --output-on-failure -j 2 --timeout 120
