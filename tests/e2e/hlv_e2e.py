"""Drives the real HLVMidiBreathCtrl against breath-emulator.

The program runs unchanged: its hidapi calls reach the emulator through the
stand-in library put in front with LD_PRELOAD. The tests read the window the
way assistive technology does (AT-SPI): tabs, slider values, combo texts, the
message area, the status line and the title, and they press buttons and move
sliders the same way. What reached the controller comes from the emulator's
transcript and its `ctl dump`.

Run inside a private X display and D-Bus session (see CMakeLists.txt).
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pyatspi

BUILD = os.environ.get("HLV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAM = os.path.join(BUILD, "HLVMidiBreathCtrl")
EMULATOR = os.path.join(BUILD, "breath-emulator")
STAND_IN = os.path.join(BUILD, "libbreath-hidapi.so")
PRESET_WRITER = os.environ.get("HLV_PRESET_WRITER", os.path.join(BUILD, "tests", "e2e", "write_test_preset"))
IPC_PROBE = os.environ.get("HLV_IPC_PROBE", os.path.join(BUILD, "tests", "e2e", "ipc_probe"))
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TITLE = "Halvane MIDI Breath Controller"
# A second start that handed its path to the running copy ends with 0; one
# that could not, and a usage error, end with another status.
HANDED_OFF = 0


def wait_until(predicate, timeout=5.0, what="condition", interval=0.05):
    """Returns predicate()'s first true value; fails after timeout seconds."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = predicate()
            if result:
                return result
        except Exception as error:  # the window may be rebuilding; ask again
            last_error = error
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
        time.sleep(interval)


def program_interval(name, header="device/timing.h"):
    """One of the program's intervals in milliseconds, read from the header
    the program takes it from."""
    with open(os.path.join(SOURCE, header)) as text:
        match = re.search(r"\b%s\s*=\s*(\d+)" % name, text.read())
    if not match:
        raise AssertionError("%s states no %s" % (header, name))
    return int(match.group(1))


UPLOAD_DELAY_MS = program_interval("UPLOAD_DELAY_MS")
POLL_INTERVAL_MS = program_interval("POLL_INTERVAL_MS")
CMD_POLL = 0x00
WRITE_COMMANDS = range(0x20, 0x48)


def writes(requests):
    """The requests that write settings: MIDI group, curve and table."""
    return [r for r in requests if r[1] in WRITE_COMMANDS]


def end_process(process):
    """Asks a process to end, and makes it end if it does not within 5 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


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
        by then, however slow the machine: "no upload" can be asserted next."""
        self.wait_for_polls(UPLOAD_DELAY_MS // POLL_INTERVAL_MS + 3, since,
                            what="the program to poll past the upload's debounce")

    def stop(self):
        end_process(self.process)
        self.log.close()


def program_environment(folder, emulator=None, runtime=None):
    """A private home, configuration, cache and runtime folder per test."""
    home = os.path.join(folder, "home")
    runtime = runtime or os.path.join(folder, "runtime")
    for path in (home, runtime):
        os.makedirs(path, exist_ok=True)
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
               NO_AT_BRIDGE="0", GTK_MODULES="gail:atk-bridge")
    env.pop("LD_PRELOAD", None)
    env.pop("BREATH_EMULATOR_SOCKET", None)
    if emulator:
        env.update(LD_PRELOAD=STAND_IN, BREATH_EMULATOR_SOCKET=emulator.socket)
    return env


def find_all(root, predicate, skip_menus=True):
    """Every accessible below root (breadth first) for which predicate holds."""
    found = []
    queue = [root]
    while queue:
        node = queue.pop(0)
        try:
            role = node.getRoleName()
            if predicate(node):
                found.append(node)
            if skip_menus and role == "menu" and node.parent is not None and \
                    node.parent.getRoleName() == "combo box":
                continue
            queue.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            continue
    return found


def by_role(role, name=None):
    return lambda node: node.getRoleName() == role and (name is None or node.name == name)


class Program:
    """One HLVMidiBreathCtrl process and its window as AT-SPI shows it."""

    def __init__(self, folder, emulator=None, args=(), env=None, name="program", prefix=(), cwd=None):
        self.env = env or program_environment(folder, emulator)
        self.output = open(os.path.join(folder, name + ".log"), "a")
        self.errors = open(os.path.join(folder, name + ".err"), "a")
        # prefix: e.g. setpriv, to run as another user (it execs, so the pid stays).
        self.process = subprocess.Popen([*prefix, PROGRAM, *args], env=self.env, stdout=self.output,
                                        stderr=self.errors, cwd=cwd)

    def application(self, timeout=15.0):
        def lookup():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    continue
            return None
        return wait_until(lookup, timeout, "the program's window to appear")

    def window(self, predicate, timeout, what):
        app = self.application(timeout)
        return wait_until(lambda: next((app.getChildAtIndex(i) for i in range(app.childCount)
                                        if predicate(app.getChildAtIndex(i))), None), timeout, what)

    def frame(self, timeout=15.0):
        return self.window(lambda w: w.getRoleName() == "frame" and w.name.startswith(TITLE), timeout,
                           "the main window")

    def dialog(self, name, timeout=10.0):
        """A top-level window other than the main one (GTK shows dialogs as frames too)."""
        return self.window(lambda w: w.getRoleName() in ("frame", "dialog", "alert") and w.name == name,
                           timeout, "the window %r" % name)

    def title(self):
        return self.frame().name

    def tabs(self):
        return [tab.name for tab in find_all(self.frame(), by_role("page tab"))]

    def page(self, tab_name):
        tabs = find_all(self.frame(), by_role("page tab", tab_name))
        if not tabs:
            raise AssertionError("no tab %r among %r" % (tab_name, self.tabs()))
        return tabs[0]

    def show_page(self, tab_name):
        """Brings a notebook page to the front, as a click on its tab would."""
        tab = self.page(tab_name)
        tab.parent.querySelection().selectChild(tab.getIndexInParent())

    def sliders(self, tab_name):
        return find_all(self.page(tab_name), by_role("slider"))

    def slider_values(self, tab_name):
        return [int(round(slider.queryValue().currentValue)) for slider in self.sliders(tab_name)]

    def move_slider(self, tab_name, index, value):
        self.sliders(tab_name)[index].queryValue().currentValue = float(value)

    def combos(self, tab_name):
        return find_all(self.page(tab_name), by_role("combo box"))

    def combo_texts(self, tab_name):
        return [combo.name for combo in self.combos(tab_name)]

    def choose(self, tab_name, combo_index, item_text):
        combo = self.combos(tab_name)[combo_index]
        items = find_all(combo, by_role("menu item", item_text), skip_menus=False)
        if not items:
            raise AssertionError("no entry %r in combo %d of %s" % (item_text, combo_index, tab_name))
        items[0].queryAction().doAction(0)

    def press(self, button_name, tab_name=None):
        root = self.page(tab_name) if tab_name else self.frame()
        buttons = find_all(root, by_role("push button", button_name))
        if not buttons:
            raise AssertionError("no button %r" % button_name)
        buttons[0].queryAction().doAction(0)

    def button_enabled(self, button_name):
        button = find_all(self.frame(), by_role("push button", button_name))[0]
        return button.getState().contains(pyatspi.STATE_SENSITIVE)

    def menu(self, *path):
        node = self.frame()
        for name in path:
            matches = find_all(node, lambda n, name=name: n.getRoleName() in ("menu", "menu item", "check menu item")
                               and n.name == name, skip_menus=False)
            if not matches:
                raise AssertionError("no menu entry %r" % name)
            node = matches[0]
        node.queryAction().doAction(0)

    def log_lines(self):
        texts = [node for node in find_all(self.frame(), by_role("text"))
                 if node.parent is None or node.parent.getRoleName() != "combo box"]
        lines = []
        for node in texts:
            content = node.queryText().getText(0, -1)
            if re.match(r"^\d\d?:\d\d:\d\d", content):
                lines.extend(line for line in content.splitlines() if line)
        # Messages without their time of day.
        return [re.sub(r"^[^:]*:\d\d:\d\d(?: [AP]M)?: ", "", line) for line in lines]

    def wait_for_log(self, text, timeout=5.0):
        return wait_until(lambda: text in self.log_lines(), timeout, "the message %r" % text)

    def stop(self):
        end_process(self.process)
        self.output.close()
        self.errors.close()


class EndToEndTest(unittest.TestCase):
    """A private folder per test; everything started is stopped again."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hlv-e2e-")
        self.started = []

    def tearDown(self):
        for thing in reversed(self.started):
            thing.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_emulator(self, *options, state=None):
        emulator = Emulator(self.folder, *options, state=state)
        self.started.append(emulator)
        return emulator

    def start_program(self, emulator=None, args=(), env=None, name="program", prefix=(), cwd=None):
        program = Program(self.folder, emulator, args, env, name, prefix, cwd)
        self.started.append(program)
        return program

    def start_background(self, *command):
        """Any helper process (window manager, X client) stopped with the test."""
        helper = Background(self.folder, command)
        self.started.append(helper)
        return helper

    def write_preset(self, name, slots=None):
        """A preset file written by the program's own writer; slots maps a slot
        to (channel, cc, option, message, eight slider positions)."""
        path = os.path.join(self.folder, name + ".hlv")
        records = ["%d:%s" % (slot, ",".join(map(str, values))) for slot, values in (slots or {}).items()]
        subprocess.run([PRESET_WRITER, path, *records], check=True, timeout=10)
        return path


class Background:
    def __init__(self, folder, command):
        self.output = open(os.path.join(folder, os.path.basename(command[0]) + ".log"), "a")
        self.process = subprocess.Popen(list(command), stdout=self.output, stderr=self.output)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()


def windows_of(pid):
    """(role, name) of every top-level window AT-SPI shows for a process."""
    desktop = pyatspi.Registry.getDesktop(0)
    windows = []
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is None or app.get_process_id() != pid:
                continue
            for j in range(app.childCount):
                window = app.getChildAtIndex(j)
                windows.append((window.getRoleName(), window.name))
        except Exception:  # an application that is just going away
            continue
    return windows


def run_to_end(folder, env, args=(), timeout=15.0, name="second", prefix=(), cwd=None):
    """Runs a copy that is expected to end by itself; returns its exit status
    and every AT-SPI window seen while it ran. Its stdout goes to name.log,
    its stderr to name.err."""
    with open(os.path.join(folder, name + ".log"), "a") as output, \
            open(os.path.join(folder, name + ".err"), "a") as errors:
        process = subprocess.Popen([*prefix, PROGRAM, *args], env=env, stdout=output, stderr=errors, cwd=cwd)
        seen = []
        end = time.monotonic() + timeout
        while process.poll() is None:
            if time.monotonic() > end:
                process.kill()
                process.wait()
                raise AssertionError("the copy %s did not end; windows: %r" % (args, seen))
            seen.extend(w for w in windows_of(process.pid) if w not in seen)
            time.sleep(0.05)
        return process.returncode, seen


def message_text(window):
    """The text of a message box: its non-empty labels, one per line."""
    return "\n".join(label.name for label in find_all(window, by_role("label")) if label.name)


def hand_off_socket(env):
    return os.path.join(env["XDG_RUNTIME_DIR"], "HLVMidiBreathCtrl", "ipc")


def x_windows(pid):
    """The process's mapped X windows."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            capture_output=True, text=True, timeout=10)
    return [int(word) for word in result.stdout.split()]


def x_window_name(window):
    return subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True, text=True,
                          timeout=10).stdout.rstrip("\n")


def x_root_property(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True, timeout=10).stdout


def stacking_order():
    """Client windows from bottom to top, as the window manager stacks them."""
    text = x_root_property("_NET_CLIENT_LIST_STACKING")
    return [int(word, 16) for word in re.findall(r"0x[0-9a-f]+", text.split("#", 1)[-1])] if "#" in text else []


# The response curve, as the controller gets it: written out again here so the
# test checks the program's numbers against an independent computation.
def curve_table(bending, symmetry, sensor_min, sensor_max, midi_min, midi_max):
    import math
    import struct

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


def screen_pixels(x, y, width, height):
    """The screen's pixels in a rectangle, as rows of (r, g, b)."""
    raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                          "-depth", "8", "rgb:-"], capture_output=True, check=True, timeout=30).stdout
    return [[tuple(raw[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
            for row in range(height)]


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def select_in_list(window, text):
    """Selects the list entry showing text in a dialog's list."""
    for table in find_all(window, lambda n: n.getRoleName() in ("table", "list", "tree table")):
        for index in range(table.childCount):
            child = table.getChildAtIndex(index)
            if child.getRoleName() in ("table cell", "list item") and child.name == text:
                table.querySelection().selectChild(index)
                return
    raise AssertionError("no entry %r in the list" % text)


def press_in(window, button_name):
    buttons = find_all(window, by_role("push button", button_name))
    if not buttons:
        raise AssertionError("no button %r" % button_name)
    buttons[0].queryAction().doAction(0)


def colours_in(accessible, grow_left=0):
    """The set of colours on screen inside an accessible's box, optionally
    widened to the left (a tab's box covers its text, not its image)."""
    x, y, width, height = extents(accessible)
    x = max(0, x - grow_left)
    return {pixel for row in screen_pixels(x, y, width + grow_left, height) for pixel in row}
