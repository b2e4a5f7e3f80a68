"""breath-emulator for the end-to-end tests: one process on a private socket,
its transcript of every report, its `ctl` commands."""

import os
import subprocess

from e2e_support import EMULATOR, POLL_INTERVAL_MS, UPLOAD_DELAY_MS, end_process, wait_until

CMD_POLL = 0x00
WRITE_COMMANDS = range(0x20, 0x48)


def writes(requests):
    """The requests that write settings: MIDI group, curve and table."""
    return [r for r in requests if r[1] in WRITE_COMMANDS]


def hex_bytes(text):
    return [int(part, 16) for part in text.split()]


class Emulator:
    """One breath-emulator process serving on a private socket."""

    def __init__(self, folder, *options, state=None):
        self.folder = folder
        self.socket = os.path.join(folder, "emulator.sock")
        self.transcript = os.path.join(folder, "transcript")
        self.state = state or os.path.join(folder, "emulator-state")
        self.log = open(os.path.join(folder, "emulator.log"), "a")
        self.process = subprocess.Popen(
            [EMULATOR, "serve", "--socket", self.socket, "--transcript", self.transcript,
             "--state", self.state, *options], stdout=self.log, stderr=self.log)
        wait_until(lambda: os.path.exists(self.socket), what="the emulator's socket")

    def ctl(self, *args):
        result = subprocess.run([EMULATOR, "ctl", "--socket", self.socket, *map(str, args)],
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise AssertionError("ctl %s failed: %s" % (" ".join(map(str, args)), result.stderr))
        return result.stdout

    def dump(self):
        """key=value lines of `ctl dump` as a dict."""
        values = {}
        for line in self.ctl("dump").splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
        return values

    def exchanges(self):
        """The transcript as (request bytes, reply bytes or None) pairs."""
        if not os.path.exists(self.transcript):
            return []
        pairs = []
        request = None
        with open(self.transcript) as lines:
            for line in lines:
                line = line.rstrip("\n")
                if line.startswith("> "):
                    request = hex_bytes(line[2:])
                elif line.startswith("< ") and request is not None:
                    reply = None if line == "< none" else hex_bytes(line[2:])
                    pairs.append((request, reply))
                    request = None
        return pairs

    def requests(self, since=0):
        return [request for request, _ in self.exchanges()[since:]]

    def polls(self, since=0):
        return [(request, reply) for request, reply in self.exchanges()[since:] if request[1] == CMD_POLL]

    def wait_for_polls(self, count, since, timeout=15.0, what=None):
        """Waits for `count` polls after transcript entry `since`; returns
        them as (request, reply) pairs."""
        return wait_until(lambda: len(self.polls(since)) >= count and self.polls(since), timeout,
                          what or "%d polls" % count)

    def wait_past_debounce(self, since):
        """Waits until the program has polled for longer than the upload's
        debounce after transcript entry `since`. The program polls again only
        after the last poll ended, so an upload scheduled before that entry was
        due before the last of these polls and would have sent its first write
        by then, however slow the machine: "no upload" can be asserted next.
        Only while the window can be seen: minimized, a thread of its own
        polls, in no order with the upload's timer."""
        self.wait_for_polls(UPLOAD_DELAY_MS // POLL_INTERVAL_MS + 3, since,
                            what="the program to poll past the upload's debounce")

    def stop(self):
        end_process(self.process)
        self.log.close()
