#!/usr/bin/env bash
# Scope panel speed on the simulated board under a virtual X server
# (1920x1080, Mesa's software GL): the panel layouts on the moving input,
# then the program itself at rest and a layout key on the moving input.
# The machine's load is printed beside the figures: they mean what they
# say only on an otherwise idle machine.
# Usage: panels.sh BUILD [seconds]
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/panels_bench_tool" "$seconds"

. "$here/../tests/support/viremo_home.sh"
for input in still moving; do
  dir=$home/$input
  mkdir -p "$dir"
  viremo_home "$dir"
  # The simulator's input for this run.
  sed -i "s|<key name=\"HKX\">|<key name=\"HKX\">\n    <key name=\"Simulator\">\n      <string name=\"Input\">$input</string>\n    </key>|" \
    "$XDG_CONFIG_HOME/Korvane/config.xml"
  xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$here/panels_keys.py" "$build/bin/viremo" 10 "$input"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
