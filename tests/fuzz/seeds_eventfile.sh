#!/usr/bin/env bash
# Seeds of the event-file fuzzer: files written by Python's csv module with
# both line ends, an information event, UTF-8 texts, a line cut inside a
# character, CR-only lines, NUL bytes and a very wide line.
# usage: seeds_eventfile.sh DIR
set -euo pipefail
cd "$1"
python3 - <<'PY'
import csv
header = ["Date", "Time", "Code", "SubCode", "Name", "Title", "Detail", "Extra"]
rows = [["2024-01-02", "10:00:00.000", "3", "1", "SingleColor", "Black frames", "Y 16 < 20", ""],
        ["2024-01-02", "10:00:02.500", "3", "5", "SingleColor", "Black frames ended", "", ""],
        ["2024-01-02", "10:00:03.000", "14", "13", "VideoInput", "Video input missing", "caf\u00e9 \u20ac", "n/a"]]
for name, end in (("lf.csv", "\n"), ("crlf.csv", "\r\n")):
    with open(name, "w", newline="") as f:
        w = csv.writer(f, lineterminator=end)
        w.writerow(header)
        w.writerows(rows)
PY
printf 'Date,SubCode\r1,5\r2,1\r' > cr.csv
printf 'Date,SubCode\n1,\xe2\x82' > cutchar.csv
printf 'Date,Sub\0Code\n\0,5\n\xff\xfe,0x5\n' > bytes.csv
{ printf 'A,SubCode\n'; head -c 3000 /dev/zero | tr '\0' ','; printf '\n'; } > wide.csv
