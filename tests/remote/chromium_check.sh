#!/usr/bin/env bash
# The remote's web page in a real browser: viremo runs on the simulated
# board in a temporary home, headless chromium opens the page; the DOM must
# show the preview picture and the panel buttons, and the screenshot's
# preview area must hold the scopes (not one flat colour).
# usage: chromium_check.sh VIREMO_BIN WORK_DIR
set -euo pipefail
viremo=$1 work=$2
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
command -v chromium >/dev/null || { echo "chromium is not installed (scripts/install-deps)"; exit 1; }
rm -rf "$work"
source "$(dirname "$0")/../support/viremo_home.sh"
viremo_home "$work"
"$viremo" >"$work/viremo.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
url="http://127.0.0.1:$port/"
wait_answer "$pid" "$url" 30 || true
# The icon a browser asks for by itself, an icon as an outside reader sees it.
curl -sf -o "$work/favicon.ico" "${url}favicon.ico" || { echo "no favicon.ico"; exit 1; }
identify "$work/favicon.ico" | grep -q ' ICO ' || { echo "favicon.ico is no icon"; exit 1; }
# A first fetch starts the first screenshot of the view.
wait_answer "$pid" "${url}preview" 10 || true
browser=(chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium"
         --virtual-time-budget=5000 --window-size=1280,900)
# One page load gives both the DOM and the screenshot (a browser start costs
# more than the page).
"${browser[@]}" --dump-dom --screenshot="$work/page.png" "$url" > "$work/dom.html" 2>"$work/chromium.log"
grep -q '<img id="preview" alt="Scope view" src="blob:' "$work/dom.html" ||
  { echo "the preview picture is not shown:"; cat "$work/dom.html"; exit 1; }
for n in 1 2 4 6; do
  grep -q "data-count=\"$n\"" "$work/dom.html" || { echo "button $n missing"; exit 1; }
done
grep -q '<select id="scope-0-0"' "$work/dom.html" || { echo "no scope choice per panel"; exit 1; }
# The preview sits below the header: many distinct colours there.
colours=$(convert "$work/page.png" -crop 600x300+20+70 +repage -format '%k' info:)
echo "distinct colours in the preview area: $colours"
[ "$colours" -gt 16 ] || { echo "the preview area shows no scopes"; exit 1; }
