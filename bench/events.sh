#!/usr/bin/env bash
# The simulated board's event detection at 1080p59.94 (the viewer's figures
# come from events_bench).
# usage: events.sh BUILD
set -euo pipefail
"$1/bin/events_detect"
