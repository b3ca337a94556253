#!/usr/bin/env bash
# Seeds of the HTTP request fuzzer: command requests from every table,
# traversal spellings, remote input events and header texts; an event file
# in the folder the fuzzer reads.
# usage: seeds_http.sh DIR
set -euo pipefail
cd "$1"
mkdir -p "$TMPDIR/events"
printf 'Date,Time\n2026-01-01,10:00:00.000\n' > "$TMPDIR/events/a.csv"
i=0
while IFS= read -r line; do
  printf '%s' "$line" > "seed$i"
  i=$((i + 1))
done <<'SEEDS'
/korvanecmd?getscopenumber
/korvanecmd?setscopenumber=&key=4
/korvanecmd?setscope=&x=1&y=1&key=audiometerssurround
/korvanecmd?getscope=&x=2&y=1
/korvanecmd?setsetting=&x=0&y=1&key=display_zerbachroma&value=1
/korvanecmd?getsetting=&y=0&key=triangleACESAP0
/korvanecmd?setsetting=&y=0&key=histocurveclear
/korvanecmd?geteventfiles
/korvanecmd?geteventfile=a.csv
/korvanecmd?geteventfile=..%2fa.csv
/korvanecmd?remoteinput&MouseButton=5,6,0,1,1
/korvanecmd?remoteinput&KeyDown=65,1,0
/%2e%2e/%2e%2e/etc/passwd
/preview?panel=3
//index.html
localhost:1080
SEEDS
printf 'localhost:1080\nhttp://evil.example' > headers
