#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it may not depend on.
# The layers, lowest first: core; services, playback and components on core;
# app on all of those; screens on app and what app may use. runner/app_host.h
# is the one contract the runner shares with the app, so anything may use it.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

allowed_for() {
  case "$1" in
    core) echo "core" ;;
    services) echo "core services" ;;
    playback) echo "core playback" ;;
    components) echo "core components" ;;
    app) echo "core services playback components app" ;;
    screens) echo "core services playback components app screens" ;;
    runner) echo "runner" ;;
  esac
}

status=0
for layer in core services playback components app screens runner; do
  [ -d "$layer" ] || continue
  allowed=" $(allowed_for "$layer") "
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1/' <<<"$line")
      top=${inc%%/*}
      [ "$top" = "$inc" ] && continue
      case "$top" in core|services|playback|components|app|screens|runner) ;; *) continue ;; esac
      [ "$inc" = "runner/app_host.h" ] && continue
      if [[ "$allowed" != *" $top "* ]]; then
        echo "$file: includes $inc, but $layer may use only:$allowed"
        status=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0)
done
exit $status
