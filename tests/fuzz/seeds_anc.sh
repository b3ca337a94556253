#!/usr/bin/env bash
# Seeds of the ancillary-packet fuzzer: a caption distribution packet and an
# AFD packet laid out as ST 334-2 and ST 2016-3 give them, raw and in ST 436
# records, with the selector bytes the target reads first.
# usage: seeds_anc.sh DIR
set -euo pipefail
cd "$1"
python3 - <<'PY'
import struct

def cdp(cc):
    b = [0x96, 0x69, 0, 0x4F, 0x43, 0x12, 0x34, 0x72, 0xE0 | cc]
    for k in range(cc):
        b += [0xFC, 0x80 + k, 0x80]
    b += [0x74, 0x12, 0x34]
    b[2] = len(b) + 1
    b.append((256 - sum(b) % 256) % 256)
    return b

def afd(code):
    return [code << 3 | 4, 0, 0, 0, 0, 0, 0, 0]

def raw(did, sdid, udw):
    return [0, 0, 0, 0, did, sdid, len(udw)] + udw

def structured(records):
    body = []
    for line, did, sdid, udw in records:
        start = len(body)
        payload = 3 + len(udw)
        body += [line >> 8, line & 0xFF, 1, 4, payload >> 8, payload & 0xFF] + [0] * 8
        body += [did, sdid, len(udw)] + udw
        body += [0] * (start + 14 + ((payload + 3) & ~3) - len(body))
    length = len(body) + 2
    return [0, 0, 0, 0, length >> 8, length & 0xFF, len(records) >> 8, len(records) & 0xFF] + body

def write(name, selector_flags, selector_format, words):
    with open(name, "wb") as f:
        f.write(bytes([selector_flags, selector_format, 0xFF, 0xFF]))
        f.write(struct.pack("<%dH" % len(words), *words))

write("raw_cdp", 1, 0, raw(0x61, 0x01, cdp(4)))
write("raw_afd", 1, 0, raw(0x41, 0x05, afd(8)))
recs = structured([(9, 0x61, 0x01, cdp(2)), (10, 0x41, 0x05, afd(10)), (11, 0x43, 0x05, [1, 2, 3, 4])])
write("structured", 0, 0, recs)
write("structured10", 0, 1, [w << 2 for w in recs])
write("structured8", 0, 2, [w << 8 for w in recs])
both = raw(0x41, 0x05, afd(8))
write("both", 2, 0, both + recs[4:])
PY
