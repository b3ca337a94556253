#!/usr/bin/env python3
"""Plays the serial front panel on one end of a pty pair.

Reads the program's records ("C", "T<row><20 chars>", "L<led>,<a>,<b>", "B",
"K", each ending in CR LF), keeps what the display and the LEDs show, and
answers commands on standard input, one line each, with one line:

  send <hex>                 write the bytes to the line    -> ok
  wait <row> <ms> <regex>    until the row matches          -> ok <row> | timeout <rows>
  mark                       start a new history (seen/leds) -> ok
  seen <row> <regex>         a row matched since the mark   -> yes | no
  leds                       LED records since the mark     -> leds a,b a,b ...
  reopen <ms>                close and open the device again (retried), new history -> ok | failed
  bytes                      bytes received so far          -> bytes <n>
  quit
"""
import os
import re
import select
import sys
import termios
import time
import tty


class Panel:
    def __init__(self, path):
        self.path = path
        self.fd = -1
        self.rows = [" " * 20] * 4
        self.history = []
        self.leds = []
        self.pending = b""
        self.received = 0

    def open(self, timeout_ms):
        end = time.monotonic() + timeout_ms / 1000
        while True:
            try:
                self.fd = os.open(self.path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                tty.setraw(self.fd)
                return True
            except OSError:
                if time.monotonic() > end:
                    return False
                time.sleep(0.05)

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
        self.fd = -1
        self.pending = b""

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0 or self.fd < 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                time.sleep(0.01)
                return
            self.received += len(data)
            self.pending += data
            while b"\r\n" in self.pending:
                record, self.pending = self.pending.split(b"\r\n", 1)
                self.apply(record.decode("latin-1"))

    def apply(self, record):
        if record == "C":
            self.rows = [" " * 20] * 4
        elif record.startswith("T") and len(record) == 22 and record[1] in "0123":
            row = int(record[1])
            self.rows[row] = record[2:]
            self.history.append((row, record[2:]))
        elif record.startswith("L"):
            self.leds.append(record[1:])


def main():
    panel = Panel(sys.argv[1])
    if not panel.open(5000):
        print("failed to open", flush=True)
        return 1
    for line in sys.stdin:
        words = line.split(" ", 3)
        cmd = words[0].strip()
        if cmd == "send":
            os.write(panel.fd, bytes.fromhex(words[1].strip()))
            answer = "ok"
        elif cmd == "wait":
            row, ms, pattern = int(words[1]), int(words[2]), re.compile(words[3].rstrip("\n"))
            end = time.monotonic() + ms / 1000
            answer = None
            while answer is None:
                if pattern.search(panel.rows[row]):
                    answer = "ok " + panel.rows[row]
                elif time.monotonic() > end:
                    answer = "timeout " + "|".join(panel.rows)
                else:
                    panel.pump(0.02)
        elif cmd == "mark":
            panel.pump(0.05)
            panel.history, panel.leds = [], []
            answer = "ok"
        elif cmd == "seen":
            panel.pump(0.05)
            parts = line.split(" ", 2)
            row, pattern = int(parts[1]), re.compile(parts[2].rstrip("\n"))
            answer = "yes" if any(r == row and pattern.search(t) for r, t in panel.history) else "no"
        elif cmd == "leds":
            panel.pump(0.05)
            answer = "leds " + " ".join(panel.leds)
        elif cmd == "reopen":
            panel.close()
            panel.history, panel.leds = [], []
            answer = "ok" if panel.open(int(words[1])) else "failed"
        elif cmd == "bytes":
            panel.pump(0.05)
            answer = "bytes %d" % panel.received
        elif cmd == "quit":
            break
        else:
            answer = "unknown"
        print(answer, flush=True)
    panel.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
