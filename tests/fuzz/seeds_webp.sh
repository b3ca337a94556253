#!/usr/bin/env bash
# Seeds of the WebP fuzzer: the clips the webp tools make for the plug-in's
# tests. usage: seeds_webp.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Debian's interpreter: it has the imaging module the fixture script needs.
/usr/bin/python3 "$here/../plugins/webp/make_webp_fixtures.py" "$1/made" >/dev/null
mv "$1"/made/*.webp "$1/"
rm -rf "$1/made"
