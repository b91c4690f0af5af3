#!/usr/bin/env bash
# Creates the two wine prefixes of the Windows tests under the folder given:
# p96 (the default 96 DPI) and p144 (a copy with the system DPI set to 144,
# as a 150 % display). Made once per build folder; a later run reuses them.
#   wine_prefixes.sh DIR setup | cleanup
set -euo pipefail
root=$1
action=${2:-setup}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ "$action" = cleanup ]; then
  for p in p96 p144; do
    [ -d "$root/$p" ] && WINEPREFIX="$root/$p" wineserver -k 2>/dev/null || true
  done
  exit 0
fi

command -v wine >/dev/null || { echo "wine_prefixes: wine is missing; run scripts/setup" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "wine_prefixes: no X display; run under Xvfb" >&2; exit 1; }
mkdir -p "$root"

if [ ! -f "$root/p96/.tarvelion-ready" ]; then
  rm -rf "$root/p96" "$root/p144"
  echo "wine_prefixes: creating $root/p96 (once per build folder)"
  WINEPREFIX="$root/p96" wineboot -i
  WINEPREFIX="$root/p96" wineserver -w
  touch "$root/p96/.tarvelion-ready"
fi
if [ ! -f "$root/p144/.tarvelion-ready" ]; then
  rm -rf "$root/p144"
  cp -a "$root/p96" "$root/p144"
  rm -f "$root/p144/.tarvelion-ready"
  WINEPREFIX="$root/p144" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
  WINEPREFIX="$root/p144" wineserver -w
  touch "$root/p144/.tarvelion-ready"
fi
# Keep both servers, and the wine system processes the first program of a
# prefix starts, up for the whole run: each test is a wine process of its
# own, and a cold start costs more than the test. Started here, those
# processes hold no test's output open, which would keep ctest waiting.
for p in p96 p144; do
  WINEPREFIX="$root/$p" wineserver -p >/dev/null 2>&1 </dev/null || true
  WINEPREFIX="$root/$p" wine wineboot >/dev/null 2>&1 </dev/null
done
