#!/usr/bin/env bash
# QCoro 0.8 moves out of a co_returned non-const lvalue, so `co_return m_x;`
# empties the member after the first call. Product and test code must return
# a local or an explicit copy instead. This finds the member form.
set -u
root=${1:-.}
hits=$(grep -rnE '^[[:space:]]*co_return[[:space:]]+(this->)?m_[A-Za-z0-9_]*[[:space:]]*;' \
  "$root/core" "$root/app" "$root/services" "$root/playback" "$root/screens" "$root/components" "$root/tests" "$root/tools" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "co_return of a member moves it out (QCoro 0.8); return a copy instead:"
  echo "$hits"
  exit 1
fi
echo "no co_return of a member"
