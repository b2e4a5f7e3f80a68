"""The X display under the end-to-end tests: the program's X windows, the
window manager's stacking order and the pixels on screen."""

import re
import subprocess

import pyatspi

from e2e_atspi import extents
from e2e_support import TITLE, wait_until


def x_windows(pid):
    """The process's mapped X windows."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            capture_output=True, text=True, timeout=10)
    return [int(word) for word in result.stdout.split()]


def main_window_id(program):
    """The program's main window, told by its title: its tooltips are X
    windows of their own."""
    def by_title():
        return [window for window in x_windows(program.process.pid) if x_window_name(window).startswith(TITLE)]
    return wait_until(by_title, 10, "the main window on the X display")[0]


def focus_main_window(program):
    subprocess.run(["xdotool", "windowfocus", "--sync", str(main_window_id(program))], check=True, timeout=10)


def press_keys(program, keys):
    """Keys typed into the program's main window. Through the keyboard, not
    an AT-SPI action: a modal dialog opened from an action runs its loop
    inside the accessibility call, and the program answers no AT-SPI request
    until it closes."""
    focus_main_window(program)
    subprocess.run(["xdotool", "key", keys], check=True, timeout=10)


def press_button_with_keys(program, button):
    """A button of the main window pressed from the keyboard (see press_keys):
    given the focus, then the space bar. The window must have the input focus
    first, or the button never reports that it has it."""
    focus_main_window(program)
    button.queryComponent().grabFocus()
    wait_until(lambda: button.getState().contains(pyatspi.STATE_FOCUSED), 5, "the focus on %s" % button.name)
    press_keys(program, "space")


def x_window_name(window):
    return subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True, text=True,
                          timeout=10).stdout.rstrip("\n")


def x_root_property(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True, timeout=10).stdout


def stacking_order():
    """Client windows from bottom to top, as the window manager stacks them."""
    text = x_root_property("_NET_CLIENT_LIST_STACKING")
    return [int(word, 16) for word in re.findall(r"0x[0-9a-f]+", text.split("#", 1)[-1])] if "#" in text else []


def screen_pixels(x, y, width, height):
    """The screen's pixels in a rectangle, as rows of (r, g, b)."""
    raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                          "-depth", "8", "rgb:-"], capture_output=True, check=True, timeout=30).stdout
    return [[tuple(raw[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
            for row in range(height)]


def colours_in(accessible, grow_left=0):
    """The set of colours on screen inside an accessible's box, optionally
    widened to the left (a tab's box covers its text, not its image)."""
    x, y, width, height = extents(accessible)
    x = max(0, x - grow_left)
    return {pixel for row in screen_pixels(x, y, width + grow_left, height) for pixel in row}
