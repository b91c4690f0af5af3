#!/usr/bin/env bash
# Creates the wine prefixes of the Windows tests under the folder given: p96
# (the default 96 DPI) and copies of it with the system DPI set to 120, 144
# and 192 (125 %, 150 % and 200 % displays). Made once per build folder; a
# later run reuses them. `setup` also starts their servers and desktops on
# the current X display for the run, each desktop held open by KEEPER
# (wine_desktop_keeper.exe); `cleanup` stops them.
#   wine_prefixes.sh DIR setup KEEPER | DIR cleanup
set -euo pipefail
root=$1
action=${2:-setup}
keeper=${3:-}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scaled_dpis="120 144 192"
prefixes="p96"
for dpi in $scaled_dpis; do prefixes="$prefixes p$dpi"; done

if [ "$action" = cleanup ]; then
  for p in $prefixes; do
    [ -d "$root/$p" ] && WINEPREFIX="$root/$p" wineserver -k 2>/dev/null || true
  done
  exit 0
fi

command -v wine >/dev/null || { echo "wine_prefixes: wine is missing; run scripts/setup" >&2; exit 1; }
[ -f "$keeper" ] || { echo "wine_prefixes: no desktop keeper given (wine_desktop_keeper.exe)" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "wine_prefixes: no X display; run under Xvfb" >&2; exit 1; }
mkdir -p "$root"

if [ ! -f "$root/p96/.tarvelion-ready" ]; then
  for p in $prefixes; do rm -rf "${root:?}/$p"; done
  echo "wine_prefixes: creating $root/p96 (once per build folder)"
  WINEPREFIX="$root/p96" wineboot -i
  WINEPREFIX="$root/p96" wineserver -w
  touch "$root/p96/.tarvelion-ready"
fi
for dpi in $scaled_dpis; do
  p=p$dpi
  [ -f "$root/$p/.tarvelion-ready" ] && continue
  rm -rf "${root:?}/$p"
  cp -a "$root/p96" "$root/$p"
  rm -f "$root/$p/.tarvelion-ready"
  WINEPREFIX="$root/$p" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  WINEPREFIX="$root/$p" wineserver -w
  touch "$root/$p/.tarvelion-ready"
done
# Keep each server, and the wine system processes the first program of a
# prefix starts, up for the whole run: each test is a wine process of its
# own, and a cold start costs more than the test. Started here, those
# processes hold no test's output open, which would keep ctest waiting.
for p in $prefixes; do
  (
    WINEPREFIX="$root/$p" wineserver -p >/dev/null 2>&1 </dev/null || true
    WINEPREFIX="$root/$p" wine wineboot >/dev/null 2>&1 </dev/null
  ) &
done
wait

# Wine closes a desktop as soon as no process is connected to it, and every
# test would then start it again; one that comes up late on a busy machine
# leaves the test without the X display, on a 1024x768 screen of wine's own.
# So each prefix gets a process that holds its desktop for the whole run,
# and the tests start only once each one reports the X screen's size.
screen=${TARVELION_EXPECT_SCREEN:-}
for p in $prefixes; do
  for attempt in 1 2 3; do
    report="$root/$p/.desktop-screen"
    rm -f "$report"
    WINEPREFIX="$root/$p" wine "$keeper" >"$report" 2>/dev/null </dev/null &
    pid=$!
    # Until it reports or dies; the bound only ends a run that hangs.
    for _ in $(seq 1 1200); do
      [ -s "$report" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    got=$(head -n 1 "$report" 2>/dev/null | tr -d '\r' || true)
    if [ -n "$got" ] && { [ -z "$screen" ] || [ "$got" = "$screen" ]; }; then
      break
    fi
    echo "wine_prefixes: the desktop of $p reports screen '${got}', not '${screen:-any}' (attempt $attempt)" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$attempt" = 3 ] && exit 1
  done
done
