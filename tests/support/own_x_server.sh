#!/usr/bin/env bash
# Runs an OpenGL or whole-program test on a virtual X server of its own, so
# that tests run side by side never see (or photograph) each other's
# windows. Xvfb picks a free display itself (-displayfd) and tells it here.
# Listing a test executable's cases needs no server.
set -uo pipefail
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
dir=$(mktemp -d)
mkfifo "$dir/display"
# -noreset: by default the server resets when its last client leaves, and a
# program started during that reset cannot connect (some tests start the
# program twice in a row).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
if ! read -r -t 60 number <"$dir/display"; then
  echo "own_x_server: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$number "$@"
