#!/usr/bin/env bash
# Runs qmllint and fails on any warning about our QML. Usage:
#   qmllint.sh QMLLINT QT_QML_DIR [qmllint arguments and files...]
# The one warning let through is Qt's own: an installed module of Qt that
# names a type information file it does not ship (Qt5Compat.GraphicalEffects
# on Debian). It carries no file position, so no directive in our QML can
# silence it, and it says nothing about our files.
set -uo pipefail
qmllint=$1
qt_qml=$2
shift 2

output=$("$qmllint" "$@" 2>&1)
status=$?
ours=$(grep '^Warning:' <<<"$output" | grep -v -F "Warning: QML types file does not exist: $qt_qml/" || true)
if [[ -n "$ours" || ( $status -ne 0 && $status -ne 255 ) ]]; then
  printf '%s\n' "$output"
  echo "qmllint: $(grep -c . <<<"$ours") warning(s) of ours, exit status $status" >&2
  exit 1
fi
echo "qmllint: no warnings of ours in $(printf '%s\n' "$@" | grep -c '\.qml$') files"
