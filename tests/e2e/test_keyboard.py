"""The window from the keyboard, as a screen reader user meets it: Tab
stops once at every control of a page in the order it is shown, each stop
named (a slider by its setting, sensor and range; the message area as
such; the plot, whose description reads the live values), Alt and a label's underlined letter take the focus to that label's
control, and the focus moves on when the control it is on greys out."""

import subprocess
import unittest

import pyatspi

from hlv_e2e import SLIDER_NAMES, EndToEndTest, by_role, find_all, slider_names, wait_until, x_root_property

CONNECTED = "Halvane Breath Controller connected"


def slider(name, page):
    """A slider as a screen reader meets it (see slider_names)."""
    return ("slider", slider_names(page)[SLIDER_NAMES.index(name)])


def focused(frame):
    """(role, name) of the object that has the keyboard focus, or None."""
    found = find_all(frame, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))
    return (found[0].getRoleName(), found[0].name) if found else None


def in_combo(frame):
    """Whether the focused object is part of a combo box."""
    found = find_all(frame, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))
    return bool(found) and found[0].parent is not None and found[0].parent.getRoleName() == "combo box"


class KeyboardTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        # Keys reach the window that the window manager gives the focus.
        self.start_background("openbox", "--sm-disable")
        wait_until(lambda: "window id" in x_root_property("_NET_SUPPORTING_WM_CHECK"), 10, "the window manager")
        self.emulator = self.start_emulator()
        self.program = self.start_program(self.emulator)
        self.program.wait_for_log(CONNECTED)
        self.frame = self.program.frame()

    def focus_first_slider(self, page="Breath"):
        slider = self.program.sliders(page)[0]
        slider.queryComponent().grabFocus()
        wait_until(lambda: slider.getState().contains(pyatspi.STATE_FOCUSED), 5, "the focus on the first slider")
        return focused(self.frame)

    def press(self, key, before):
        """Presses key and returns where the focus went; it must move."""
        subprocess.run(["xdotool", "key", key], check=True, timeout=10)
        return wait_until(lambda: (lambda now: now if now and now != before else None)(focused(self.frame)),
                          5, "%s to move the focus on from %r" % (key, before))

    def test_tab_stops_once_at_every_control_of_a_page(self):
        expected = []
        for name in SLIDER_NAMES:
            expected += [slider(name, "Breath"), ("text", name + " value")]
        expected += [("push button", "Reset sensitivity"), ("push button", "Shapes"),
                     ("text", "MIDI Channel"), ("text", "MIDI Message"), ("text", "MIDI CC"),
                     ("push button", "Save preset"), ("push button", "Load preset"), ("push button", "Switch to B"),
                     ("text", "Messages")]
        stops = [self.focus_first_slider()]
        while len(stops) < len(expected):
            stops.append(self.press("Tab", stops[-1]))
        self.assertEqual(stops, expected)
        # The stop named "Messages" is the message area.
        messages = find_all(self.frame, by_role("text", "Messages"))
        self.assertEqual(len(messages), 1)
        self.assertIn(CONNECTED, messages[0].queryText().getText(0, -1))
        # Back to the one stop of a combo, which is the combo: the keys choose there.
        for _ in range(5):
            stops.append(self.press("shift+Tab", stops[-1]))
        self.assertEqual(stops[-1], ("text", "MIDI Message"))
        self.assertTrue(in_combo(self.frame))
        subprocess.run(["xdotool", "key", "Down"], check=True, timeout=10)
        wait_until(lambda: self.program.combo_texts("Breath")[1] == "Aftertouch", 5, "Down to choose the next message")

    def test_tab_goes_on_from_the_messages_to_the_plot_which_reads_the_live_values(self):
        self.emulator.ctl("live", 1, 64)
        messages = find_all(self.frame, by_role("text", "Messages"))[0]
        messages.queryComponent().grabFocus()
        wait_until(lambda: focused(self.frame) == ("text", "Messages"), 5, "the focus on the message area")
        self.assertEqual(self.press("Tab", ("text", "Messages")), ("chart", "Sensitivity"))
        plot = find_all(self.frame, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))[0]
        wait_until(lambda: "Bite: input 64 gives output 64." in plot.description, 5, "the live value in the description")
        self.assertEqual(self.press("Tab", ("chart", "Sensitivity"))[0], "page tab list")

    def test_alt_and_a_labels_letter_take_the_focus_to_its_control(self):
        cases = [("alt+y", slider("Symmetry", "Nod")), ("alt+i", slider("Sensor Min", "Nod")),
                 ("alt+x", slider("Sensor Max", "Nod")), ("alt+n", slider("MIDI Min", "Nod")),
                 ("alt+a", slider("MIDI Max", "Nod")), ("alt+k", slider("Attack Filter", "Nod")),
                 ("alt+d", slider("Decay Filter", "Nod")), ("alt+l", ("text", "MIDI Channel")),
                 ("alt+g", ("text", "MIDI Message")), ("alt+c", ("text", "MIDI CC")),
                 ("alt+b", slider("Bending", "Nod"))]
        self.program.show_page("Nod")
        where = self.focus_first_slider("Nod")
        for key, control in cases:
            with self.subTest(key=key):
                where = self.press(key, where)
                self.assertEqual(where, control)

    def test_the_focus_moves_on_when_make_permanent_greys_out(self):
        self.program.move_slider("Breath", 0, 200)
        wait_until(lambda: self.program.button_enabled("Make permanent"), 10, "the upload to end")
        button = find_all(self.frame, by_role("push button", "Make permanent"))[0]
        button.queryComponent().grabFocus()
        wait_until(lambda: focused(self.frame) == ("push button", "Make permanent"), 5, "the focus on the button")
        subprocess.run(["xdotool", "key", "space"], check=True, timeout=10)
        self.program.wait_for_log("Permanent changes successful")
        self.assertFalse(self.program.button_enabled("Make permanent"))
        wait_until(lambda: focused(self.frame) == ("push button", "Save preset"), 5, "the focus on the next button")
        self.assertEqual(self.press("Tab", ("push button", "Save preset")), ("push button", "Load preset"))


if __name__ == "__main__":
    unittest.main()
