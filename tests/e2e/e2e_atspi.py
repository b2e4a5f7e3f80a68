"""The program's window as assistive technology sees it (AT-SPI): the program
in a private environment, its tabs, sliders, combos, buttons, menus, message
area and dialogs."""

import os
import re
import subprocess
import time

import pyatspi

from e2e_support import PROGRAM, STAND_IN, TITLE, end_process, wait_until


def program_environment(folder, emulator=None, runtime=None, locale="C.UTF-8"):
    """A private home, configuration, cache and runtime folder per test, and
    the locale (the C locale, where the program's texts are the ones the
    tests compare, whatever the desktop running the tests speaks)."""
    home = os.path.join(folder, "home")
    runtime = runtime or os.path.join(folder, "runtime")
    for path in (home, runtime):
        os.makedirs(path, exist_ok=True)
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
               NO_AT_BRIDGE="0", GTK_MODULES="gail:atk-bridge")
    for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        env.pop(variable, None)
    env["LANG"] = locale
    env.pop("LD_PRELOAD", None)
    env.pop("BREATH_EMULATOR_SOCKET", None)
    if emulator:
        env.update(LD_PRELOAD=STAND_IN, BREATH_EMULATOR_SOCKET=emulator.socket)
    return env


# The scale each of the eight sliders shows, as the slot's description gives
# it: Bending -127..127 around the straight line, Symmetry and the filters in
# percent, the Sensor and MIDI edges 0..127 (an odd value acts as the even one
# below). A slider's value, as a screen reader reads it, is the shown number.
# Written out here rather than asked of the program: an oracle of its own, so
# that a wrong scale in the program shows as a difference.
BENDING_CENTRE = 127
PERCENT_SLIDERS = (1, 6, 7)


def shown_value(index, raw):
    """The number slider `index` shows for the controller's value raw."""
    if index == 0:
        return raw - BENDING_CENTRE
    if index in PERCENT_SLIDERS:
        return int(raw * 100 / 254 + 0.5)
    return raw // 2


def raw_value(index, shown):
    """The controller's value the shown number of slider `index` stands for."""
    if index == 0:
        return shown + BENDING_CENTRE
    if index in PERCENT_SLIDERS:
        return int(shown * 254 / 100 + 0.5)
    return shown * 2


def shown_values(raws):
    """The numbers the sliders show for a list of controller values."""
    return [shown_value(index, raw) for index, raw in enumerate(raws)]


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
        """What a screen reader reads: each slider's shown number."""
        return [int(round(slider.queryValue().currentValue)) for slider in self.sliders(tab_name)]

    def move_slider(self, tab_name, index, raw):
        """Moves the slider to where it shows the controller's value raw."""
        self.move_slider_to(tab_name, index, shown_value(index, raw))

    def move_slider_to(self, tab_name, index, shown):
        self.sliders(tab_name)[index].queryValue().currentValue = float(shown)

    def combos(self, tab_name):
        return find_all(self.page(tab_name), by_role("combo box"))

    def combo_texts(self, tab_name):
        """The entry each combo shows (its name is the label of what it chooses)."""
        texts = []
        for combo in self.combos(tab_name):
            entries = [child for child in (combo.getChildAtIndex(i) for i in range(combo.childCount))
                       if child is not None and child.getRoleName() == "text"]
            texts.append(entries[0].queryText().getText(0, -1) if entries else combo.name)
        return texts

    def combo_tooltip(self, tab_name, combo_index):
        """A combo's tooltip, which assistive technology gets as the description
        of the combo or of its entry field (where the toolkit puts the tooltip):
        the combo's explanation, then any note on lines of their own."""
        combo = self.combos(tab_name)[combo_index]
        parts = [combo] + [combo.getChildAtIndex(i) for i in range(combo.childCount)]
        return next((part.description for part in parts if part is not None and part.description), "")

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

    def wait_for_lines(self, texts, timeout=5.0):
        """Waits for messages that follow one another in the message area."""
        texts = list(texts)

        def found():
            lines = self.log_lines()
            return any(lines[i:i + len(texts)] == texts for i in range(len(lines)))
        return wait_until(found, timeout, "the messages %r" % texts)

    def stop(self):
        end_process(self.process)
        self.output.close()
        self.errors.close()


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


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def list_entries(window):
    """The texts of the entries in a dialog's list, in their order."""
    entries = []
    for table in find_all(window, lambda n: n.getRoleName() in ("table", "list", "tree table")):
        for index in range(table.childCount):
            child = table.getChildAtIndex(index)
            if child.getRoleName() in ("table cell", "list item"):
                entries.append(child.name)
    return entries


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


class Announcements:
    """What a process asks screen readers to speak (AT-SPI's
    object:announcement, which Orca reads out), heard from the moment this
    is made. Waiting pumps the events in."""

    def __init__(self, pid):
        from gi.repository import Atspi
        self.pid = pid
        self.heard = []  # (role of the announcing object, text)
        self.listener = Atspi.EventListener.new(self._hear)
        self.listener.register("object:announcement")

    def _hear(self, event):
        try:
            if event.source.get_process_id() != self.pid:
                return
            self.heard.append((event.source.get_role_name(), str(event.any_data)))
        except Exception:  # an object that is just going away
            pass

    def wait_for(self, predicate, timeout=5.0, what="an announcement"):
        from gi.repository import GLib

        def pumped():
            context = GLib.MainContext.default()
            while context.iteration(False):
                pass
            return next((entry for entry in self.heard if predicate(entry)), None)
        return wait_until(pumped, timeout, what)

    def stop(self):
        self.listener.deregister("object:announcement")
