#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it may not depend on.
# The layers, lowest first: core; services, playback and components on core;
# app on all of those; screens on app and what app may use. runner/app_host.h
# is the one contract the runner shares with the app, so anything may use it.
# One grep and one awk over the whole tree: a process per line took minutes
# on a busy machine.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

layers=()
for layer in core services playback components app screens runner; do
  [ -d "$layer" ] && layers+=("$layer")
done
[ "${#layers[@]}" -gt 0 ] || exit 0

{ grep -rHE --include='*.h' --include='*.cpp' --include='*.h.in' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${layers[@]}" || true; } |
awk '
BEGIN {
  allowed["core"] = " core "
  allowed["services"] = " core services "
  allowed["playback"] = " core playback "
  allowed["components"] = " core components "
  allowed["app"] = " core services playback components app "
  allowed["screens"] = " core services playback components app screens "
  allowed["runner"] = " runner "
  status = 0
}
{
  colon = index($0, ":")
  file = substr($0, 1, colon - 1)
  line = substr($0, colon + 1)
  layer = file; sub(/\/.*/, "", layer)
  if (!match(line, /[<"][^">]+[">]/)) next
  inc = substr(line, RSTART + 1, RLENGTH - 2)
  slash = index(inc, "/")
  if (slash == 0) next
  top = substr(inc, 1, slash - 1)
  if (top !~ /^(core|services|playback|components|app|screens|runner)$/) next
  if (inc == "runner/app_host.h") next
  if (index(allowed[layer], " " top " ") == 0) {
    printf "%s: includes %s, but %s may use only:%s\n", file, inc, layer, allowed[layer]
    status = 1
  }
}
END { exit status }
'
