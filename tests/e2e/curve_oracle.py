"""The curve table the controller should get, computed here on its own from
the curve's definition, so the end-to-end tests check the program's numbers
against an independent computation."""

import math
import struct


def curve_table(bending, symmetry, sensor_min, sensor_max, midi_min, midi_max):
    def single(value):
        return struct.unpack("f", struct.pack("f", value))[0]

    t = 100.0 * math.pow((bending - 127) / 127.0, 4.0)
    e = 1.0 + t if bending >= 127 else 1.0 / (1.0 + t)
    s = symmetry / 254.0
    a = math.pow(s, 1.0 - e) if s > 0 else 0.0
    g = math.pow(1.0 - s, 1.0 - e) if s < 1 else 0.0

    def edge(p):
        return math.floor(p / 254.0 * 127.0) / 127.0

    smin, smax, mmin, mmax = edge(sensor_min), edge(sensor_max), edge(midi_min), edge(midi_max)
    table = []
    for i in range(128):
        x = i / 127.0
        if smax > smin:
            v = 0.0 if x <= smin else 1.0 if x >= smax else (x - smin) / (smax - smin)
        elif smax < smin:
            v = 1.0 if x <= smax else 0.0 if x >= smin else (smin - x) / (smin - smax)
        else:
            v = 0.0 if x <= smin else 1.0
        w = a * math.pow(v, e) if v <= s else 1.0 - g * math.pow(1.0 - v, e)
        y = single(mmin + (mmax - mmin) * w)
        table.append(int(math.floor(y * 127.0 + 0.5)))
    return table


def table_messages(slot, table):
    """The six CMD_WRITE_TABLE requests that carry a curve table."""
    points = [table[4 * k] for k in range(32)] + [table[127]] * 4
    return [[0, 0x40 + slot, first] + points[first:first + 6] for first in range(0, 36, 6)]
