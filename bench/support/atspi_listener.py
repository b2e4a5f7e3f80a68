"""Counts what a screen reader would be sent: registers on the accessibility
bus for property, text, state, children and value changes, as a screen
reader does, lets SETTLE seconds pass (registering makes the toolkit build
and drop accessible objects for a moment), then counts for SECONDS and
prints the number of events received and, on further lines, the count of
each kind.
    atspi_listener.py SECONDS [SETTLE]"""

import collections
import sys

import pyatspi
from gi.repository import GLib

KINDS = ["object:property-change", "object:text-changed", "object:state-changed", "object:children-changed",
         "object:value-changed", "object:visible-data-changed"]


def main():
    seconds = float(sys.argv[1])
    settle = float(sys.argv[2]) if len(sys.argv) > 2 else 3
    counts = collections.Counter()
    counting = [False]

    def heard(event):
        if counting[0]:
            counts[event.type] += 1

    def start_counting():
        counting[0] = True
        GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
        return False

    pyatspi.Registry.registerEventListener(heard, *KINDS)
    GLib.timeout_add(int(settle * 1000), start_counting)
    pyatspi.Registry.start()
    print(sum(counts.values()))
    for kind, count in counts.most_common():
        print("  %-44s %6d" % (kind, count))


if __name__ == "__main__":
    main()
