#!/usr/bin/env python3
"""Checks tools/ancdump against a decoder written here from the published
layouts: caption distribution packets (ST 334-2: 0x9669 header, cc_data,
footer with the packet checksum) and AFD packets (ST 2016-3), raw and in
ST 436 records, with good and corrupted checksums. Then runs ancdump under
valgrind on truncated, oversized and random inputs: it must exit 0 and
valgrind must report no error. A tool built with the address sanitizer
checks its own memory and cannot run under valgrind: CHECKER "sanitizer"
runs it alone.

usage: anc_outside.py ANCDUMP WORKDIR [valgrind|sanitizer]"""
import os
import random
import shutil
import struct
import subprocess
import sys

NAMES = {(0x61, 0x01): ("CEA-708 CDP", "SMPTE ST 334-1"),
         (0x41, 0x05): ("AFD and Bar Data", "SMPTE ST 2016-3")}


def cdp(cc, good=True):
    b = [0x96, 0x69, 0, 0x4F, 0x43, 0x12, 0x34, 0x72, 0xE0 | cc]
    for k in range(cc):
        b += [0xFC, 0x80 + k, 0x80]
    b += [0x74, 0x12, 0x34]
    b[2] = len(b) + 1
    b.append((256 - sum(b) % 256) % 256 ^ (0 if good else 0x55))
    return b


def afd(code):
    return [code << 3 | 4, 0, 0, 0, 0, 0, 0, 0]


def raw(did, sdid, udw):
    return [0, 0, 0, 0, did, sdid, len(udw)] + udw


def structured(records):
    body = []
    for line, wrap, coding, did, sdid, udw in records:
        start = len(body)
        payload = 3 + len(udw)
        body += [line >> 8, line & 0xFF, wrap, coding, payload >> 8, payload & 0xFF] + [0] * 8
        body += [did, sdid, len(udw)] + udw
        body += [0] * (start + 14 + ((payload + 3) & ~3) - len(body))
    length = len(body) + 2
    return [0, 0, 0, 0, length >> 8, length & 0xFF, len(records) >> 8, len(records) & 0xFF] + body


def st291(did, sdid, udw):
    """The ST 291 checksum word of 8-bit words: the low byte of the sum of
    DID, SDID, DC and the user data."""
    return (did + sdid + len(udw) + sum(udw)) & 0xFF


def expected_row(did, sdid, udw, line, field, sample, cs=None):
    """One row as the view shows it, from the packet layouts alone; cs is
    the ST 291 checksum word the packet carries after its user data."""
    name, fmt = NAMES.get((did, sdid), ("Not SMPTE 436", "Not SMPTE 436"))
    cs_ok = cs is None or cs == st291(did, sdid, udw)
    if (did, sdid) == (0x61, 0x01):
        # The CDP footer's checksum makes the byte sum of the packet 0.
        status = "Ok" if sum(udw) % 256 == 0 and cs_ok else "Error"
        checksum = f"{(-sum(udw[:-1])) % 256:x}/{udw[-1]:x}"
    else:
        status = (fmt if (did, sdid) in NAMES else "Unknown") if cs_ok else "Error"
        checksum = "-" if cs is None else f"{st291(did, sdid, udw):x}/{cs:x}"
    return (f"did={did:x} sdid={sdid:x} dc={len(udw)} type={'2' if did <= 0x80 else '1'} "
            f"field={field} line={line} sample={sample} status={status} "
            f"checksum={checksum} name={name}")


def write(path, words):
    with open(path, "wb") as f:
        f.write(struct.pack("<%dH" % len(words), *words))


def ancdump(tool, path, *args, valgrind=False):
    cmd = [tool, *args, path]
    if valgrind:
        cmd = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full"] + cmd
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    return r.returncode, r.stdout.splitlines(), r.stderr


def main():
    tool, work = sys.argv[1], sys.argv[2]
    under_valgrind = (sys.argv[3] if len(sys.argv) > 3 else "valgrind") == "valgrind"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []

    cases = []
    for good in (True, False):
        u = cdp(5, good)
        cases.append((f"raw cdp {good}", raw(0x61, 0x01, u), ["--flags", "0x3000"],
                      [expected_row(0x61, 0x01, u, 9, 1, "")]))
    u = afd(9)
    cases.append(("raw afd", raw(0x41, 0x05, u), ["--flags", "0x3000"],
                  [expected_row(0x41, 0x05, u, 9, 1, "")]))
    # Packets that carry their ST 291 checksum word, right and damaged.
    for did, sdid, u in ((0x41, 0x05, afd(9)), (0x61, 0x01, cdp(2))):
        for damage in (0, 0x21):
            cs = st291(did, sdid, u) ^ damage
            cases.append((f"raw {did:x} checksum word {damage}", raw(did, sdid, u) + [cs],
                          ["--flags", "0x3000"], [expected_row(did, sdid, u, 9, 1, "", cs)]))
    recs = [(9, 1, 4, 0x61, 0x01, cdp(3)), (9, 2, 4, 0x61, 0x01, cdp(2, False)),
            (10, 1, 5, 0x41, 0x05, afd(8)), (12, 2, 4, 0x7A, 0x11, [1, 2, 3, 4, 5])]
    words = structured(recs)
    rows = []
    for line, wrap, coding, did, sdid, udw in recs:
        row = expected_row(did, sdid, udw, line, wrap, coding)
        # The same DID, SDID and line is one row: the later packet replaces it.
        key = (did, sdid, line)
        keys = [k for k, _ in rows]
        if key in keys:
            rows[keys.index(key)] = (key, row)
        else:
            rows.append((key, row))
    cases.append(("structured", words, [], [r for _, r in rows]))
    cases.append(("structured 10-bit", [w << 2 for w in words], ["--format", "0x1000"],
                  [r for _, r in rows]))
    cases.append(("structured 8-bit", [w << 8 for w in words], ["--format", "0x2000"],
                  [r for _, r in rows]))

    for name, w, args, want in cases:
        path = os.path.join(work, name.replace(" ", "_") + ".anc")
        write(path, w)
        code, out, err = ancdump(tool, path, *args)
        if code != 0 or out != want:
            failures.append(f"{name}: exit {code}\n got  {out}\n want {want}\n {err}")

    # Untrusted inputs under valgrind.
    rng = random.Random(7)
    odd = []
    full = structured(recs)
    odd.append(("truncated", full[:len(full) // 2], []))
    odd.append(("truncated raw", raw(0x61, 0x01, cdp(5))[:12], ["--flags", "0x3000"]))
    oversized = list(full)
    oversized[4], oversized[5] = 0xFF, 0xFF
    odd.append(("oversized length", oversized, []))
    odd.append(("count past the words", raw(0x41, 0x05, afd(8)), ["--flags", "0x3000", "--count", "60000"]))
    odd.append(("both with huge count", full, ["--flags", "0x23000", "--count", "1023"]))
    for k in range(6):
        words = [rng.randrange(0, 1 << 16 if k % 2 else 256) for _ in range(rng.randrange(0, 400))]
        flags = rng.choice(["0x20000", "0x3000", "0x23000"])
        fmt = rng.choice(["1", "0x1000", "0x2000"])
        odd.append((f"random {k}", words, ["--flags", flags, "--format", fmt]))
    for name, w, args in odd:
        path = os.path.join(work, name.replace(" ", "_") + ".anc")
        write(path, w)
        code, _, err = ancdump(tool, path, *args, valgrind=under_valgrind)
        if code != 0:
            failures.append(f"{name}: valgrind or ancdump exit {code}\n{err}")

    for f in failures:
        print(f)
    print(f"{len(cases)} decoded cases, {len(odd)} untrusted inputs, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
