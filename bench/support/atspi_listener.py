"""Counts what a screen reader would be sent: registers on the accessibility
bus for property, text, state, children and value changes, as a screen
reader does, and after SECONDS prints the number of events received and, on
further lines, the count of each kind.
    atspi_listener.py SECONDS"""

import collections
import sys

import pyatspi
from gi.repository import GLib

KINDS = ["object:property-change", "object:text-changed", "object:state-changed", "object:children-changed",
         "object:value-changed", "object:visible-data-changed", "object:text-caret-moved"]


def main():
    seconds = float(sys.argv[1])
    counts = collections.Counter()

    def heard(event):
        counts[event.type] += 1

    pyatspi.Registry.registerEventListener(heard, *KINDS)
    # The first events may only reach the bridge's list of listeners later.
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    print(sum(counts.values()))
    for kind, count in counts.most_common():
        print("  %-44s %6d" % (kind, count))


if __name__ == "__main__":
    main()
