"""The window as a screen reader and a keyboard user meet it: every tab
showing, every control named by its label, the plot named and described,
numbers beside the sliders and under the plot, connection changes readable,
and Ctrl+PageDown/PageUp switching pages without touching a value."""

import os
import subprocess
import unittest

import pyatspi

from hlv_e2e import (BUILD, SLIDER_RANGES, EndToEndTest, by_role, find_all, main_window_id, slider_names,
                     wait_until, x_root_property)

CONNECTED = "Halvane Breath Controller connected"
COMBO_NAMES = ["MIDI Channel", "MIDI Message", "MIDI CC"]
WRITE_COMMANDS = range(0x20, 0x48)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def label_names(root):
    return [label.name for label in find_all(root, by_role("label"))]


def labels_of(node):
    """The names of the labels that label node."""
    return [relation.getTarget(i).name for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(relation.getNTargets())]


def value_fields(root):
    """The value field beside each slider, by its accessible name, with its text."""
    return [(node.name, node.queryText().getText(0, -1)) for node in find_all(root, by_role("text"))
            if node.name.endswith(" value")]


class WindowAccessTest(EndToEndTest):
    def start_connected(self, **emulator_options):
        self.emulator = self.start_emulator(**emulator_options)
        self.program = self.start_program(self.emulator)
        self.program.wait_for_log(CONNECTED)
        return self.program

    def selected_tab(self):
        tabs = find_all(self.program.frame(), by_role("page tab"))
        return next(tab.name for tab in tabs if tab.getState().contains(pyatspi.STATE_SELECTED))

    def test_every_tab_shows_and_every_control_is_named(self):
        program = self.start_connected()
        frame = program.frame()
        tabs = find_all(frame, by_role("page tab"))
        self.assertEqual([tab.name for tab in tabs], ["Breath", "Bite", "Nod", "Tilt"])
        for tab in tabs:
            self.assertTrue(showing(tab), tab.name)
            self.assertTrue(inside(extents(tab), extents(frame)), "tab %s lies outside the window" % tab.name)
        for name in ["Breath", "Bite", "Nod", "Tilt"]:
            with self.subTest(page=name):
                # The setting, the sensor and the range, also found in the slider's value.
                self.assertEqual([s.name for s in program.sliders(name)], slider_names(name))
                for slider, limits in zip(program.sliders(name), SLIDER_RANGES):
                    value = slider.queryValue()
                    self.assertEqual((value.minimumValue, value.maximumValue), limits, slider.name)
                    # A screen reader names a slider by its label where it has one.
                    self.assertEqual(labels_of(slider), [slider.name])
                self.assertEqual([c.name for c in program.combos(name)], COMBO_NAMES)
        plots = find_all(frame, lambda n: n.name == "Sensitivity" and n.getRoleName() != "label")
        self.assertEqual(len(plots), 1)
        self.assertIn("Response curves of Breath, Bite, Nod and Tilt", plots[0].description)
        self.assertTrue(plots[0].getState().contains(pyatspi.STATE_FOCUSABLE), "Tab stops at the plot")
        status = find_all(frame, by_role("status bar"))
        self.assertEqual([bar.name for bar in status], [CONNECTED])

    def test_value_fields_follow_the_sliders_and_a_typed_value_moves_one(self):
        program = self.start_connected()
        page = program.page("Bite")
        program.show_page("Bite")
        # A screen reader's value is the number beside the slider.
        program.move_slider_to("Bite", 0, 73)    # Bending 73: the controller's 200
        program.move_slider_to("Bite", 5, 100)   # MIDI Max 100: the controller's 200
        wait_until(lambda: dict(value_fields(page)).get("Bending value") == "73" and
                   dict(value_fields(page)).get("MIDI Max value") == "100", 5, "the value fields to follow")
        self.assertEqual(value_fields(page)[:2], [("Bending value", "73"), ("Symmetry value", "50%")])
        self.assertEqual(program.slider_values("Bite")[:2], [73, 50])
        self.assertEqual([label.queryText().getText(0, -1) for label in find_all(page, by_role("label"))][:2],
                         ["Bending", "Symmetry"])
        wait_until(lambda: self.emulator.dump().get("device0.slot1.bending") == "200", 5, "Bending to arrive")

        # Typed the way a screen reader's user does: the field's text, then Enter.
        field = next(node for node in find_all(page, by_role("text")) if node.name == "MIDI Max value")
        field.queryComponent().grabFocus()
        wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 5, "the field to take the focus")
        field.queryEditableText().setTextContents("90")
        subprocess.run(["xdotool", "key", "Return"], check=True, timeout=10)
        wait_until(lambda: program.slider_values("Bite")[5] == 90, 5, "the slider to take the typed value")
        wait_until(lambda: self.emulator.dump().get("device0.slot1.midi_max") == "180", 5, "the typed value to arrive")

    def test_an_odd_midi_max_reads_as_the_window_shows_it_and_goes_back_unchanged(self):
        state = self.folder + "/state"
        with open(state, "w") as file:
            file.write("device 0 slot 1 curve 127 127 0 254 0 201\n")
        program = self.start_connected(state=state)
        page = program.page("Bite")
        # 201 acts as 200: the MIDI value 100, to the eye and to the ear.
        self.assertEqual(program.slider_values("Bite")[5], 100)
        self.assertEqual(dict(value_fields(page)).get("MIDI Max value"), "100")
        # Another slider's change sends the controller its own MIDI Max back.
        program.move_slider_to("Bite", 0, 10)
        wait_until(lambda: self.emulator.dump().get("device0.slot1.bending") == "137", 5, "Bending to arrive")
        self.assertEqual(self.emulator.dump().get("device0.slot1.midi_max"), "201")
        program.move_slider_to("Bite", 5, 99)
        wait_until(lambda: self.emulator.dump().get("device0.slot1.midi_max") == "198", 5, "the moved MIDI Max")

    def test_live_readout_follows_the_controllers_values(self):
        program = self.start_connected()
        frame = program.frame()
        self.emulator.ctl("live", 1, 64)
        wait_until(lambda: "Bite 64 \u2192 64" in label_names(frame), 5, "the live reading of Bite")
        plot = find_all(frame, lambda n: n.name == "Sensitivity" and n.getRoleName() != "label")[0]
        wait_until(lambda: "Bite: input 64 gives output 64." in plot.description, 5, "the plot's description")
        self.emulator.ctl("live", 1, 100)
        wait_until(lambda: "Bite 100 \u2192 100" in label_names(frame), 5, "the new reading")

    def test_connection_changes_reach_the_status_bar(self):
        program = self.start_connected()
        self.emulator.ctl("unplug")
        wait_until(lambda: [b.name for b in find_all(program.frame(), by_role("status bar"))] ==
                   ["Controller disconnected"], 5, "the status bar to say so")

    def test_ctrl_page_keys_switch_pages_from_a_slider_and_change_nothing(self):
        self.start_background("openbox", "--sm-disable")
        wait_until(lambda: "window id" in x_root_property("_NET_SUPPORTING_WM_CHECK"), 10, "the window manager")
        program = self.start_connected()
        before = {name: program.slider_values(name) for name in program.tabs()}
        slider = program.sliders("Breath")[0]
        slider.queryComponent().grabFocus()
        wait_until(lambda: slider.getState().contains(pyatspi.STATE_FOCUSED), 5, "the focus on Bending")
        requests = len(self.emulator.exchanges())

        for key, page in [("ctrl+Next", "Bite"), ("ctrl+Next", "Nod"), ("ctrl+Prior", "Bite"),
                          ("ctrl+Prior", "Breath")]:
            subprocess.run(["xdotool", "key", key], check=True, timeout=10)
            wait_until(lambda: self.selected_tab() == page, 5, "%s to bring %s" % (key, page))
        self.assertEqual({name: program.slider_values(name) for name in program.tabs()}, before)
        self.assertEqual([r for r in self.emulator.requests(requests) if r[1] in WRITE_COMMANDS], [])



class MinimizedTest(EndToEndTest):
    """Minimized, the program goes on following the controller (a thread of its
    own polls while the window's sleeps): changes still reach it, its loss and
    return are noticed without the window coming back up, and restored, it
    shows the current reading and the settings the controller holds. (That the
    values the thread saw are shown at once is the GUI test's:
    MarkersAndReadingsAreCurrentRightAfterTheWindowIsShownAgain.)"""

    def test_minimized_the_program_follows_the_controller_and_is_current_when_restored(self):
        self.start_background("openbox", "--sm-disable")
        wait_until(lambda: "window id" in x_root_property("_NET_SUPPORTING_WM_CHECK"), 10, "the window manager")
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        frame = program.frame()
        emulator.ctl("live", 1, 64)
        wait_until(lambda: "Bite 64 \u2192 64" in label_names(frame), 5, "the live reading of Bite")

        window = main_window_id(program)
        subprocess.run(["xdotool", "windowminimize", "--sync", str(window)], check=True, timeout=10)
        def iconified():
            state = subprocess.run(["xprop", "-id", str(window), "WM_STATE"], capture_output=True, text=True,
                                   timeout=10).stdout
            return "Iconic" in state
        wait_until(iconified, 10, "the window to be minimized")
        emulator.wait_for_polls(10, len(emulator.exchanges()), what="polls while minimized")

        # A change handed over by hlvctl is sent, and the polling goes on.
        result = subprocess.run([os.path.join(BUILD, "hlvctl"), "set", "Bite", "bending", "-87"], env=program.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        wait_until(lambda: emulator.dump().get("device0.slot1.bending") == "40", 5, "the change to arrive")
        emulator.wait_for_polls(10, len(emulator.exchanges()), what="polls after the upload")

        # Unplugged and plugged in again while minimized: both are noticed.
        emulator.ctl("unplug")
        program.wait_for_log("Controller disconnected")
        emulator.ctl("plug")
        wait_until(lambda: program.log_lines().count(CONNECTED) == 2, 10, "the reconnection")
        emulator.ctl("live", 1, 100)
        emulator.wait_for_polls(10, len(emulator.exchanges()), what="polls after the reconnection")
        self.assertTrue(iconified())

        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], check=True, timeout=10)
        wait_until(lambda: not iconified(), 10, "the window to be restored")
        wait_until(lambda: "Bite 100 \u2192 100" in label_names(frame), 5, "the current reading of Bite")
        # What the window shows is what the controller plugged in again holds.
        self.assertEqual(program.slider_values("Bite")[0], int(emulator.dump()["device0.slot1.bending"]) - 127)


if __name__ == "__main__":
    unittest.main()
