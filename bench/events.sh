#!/usr/bin/env bash
# The simulated board's event detection of 1080p59.94 frames (CPU per
# frame, median and p99) and the event viewer's memory (its speed figures
# come from events_bench).
# usage: events.sh BUILD
set -euo pipefail
"$1/bin/events_detect"
# The event viewer's memory on files at its bounds, each in a process of its own.
"$1/bin/events_bench" --memory wide
"$1/bin/events_bench" --memory million
