#!/usr/bin/env bash
# Runs a Windows test program under wine, in the prefix named by WINEPREFIX
# (the test's environment sets it; wine_prefixes.sh creates it).
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  echo "wine_run: no X display; run the Windows tests under Xvfb (scripts/test does)" >&2
  exit 1
fi
: "${WINEPREFIX:?wine_run: WINEPREFIX is not set}"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts on a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
