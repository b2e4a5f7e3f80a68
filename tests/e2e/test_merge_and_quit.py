"""What a musician set up stays: plugging in after an edit keeps the
controller's stored setup but for the edit, and quitting asks before it throws
away settings the controller has not stored."""

import unittest

from hlv_e2e import (EndToEndTest, curve_table, message_text, press_in, press_keys, shown_value, shown_values,
                     wait_until, windows_of)

CONNECTED = "Halvane Breath Controller connected"
WAITING = "Your changes will be sent to the controller as soon as it is connected"
TABS = ["Breath", "Bite", "Nod", "Tilt"]
BENDING = 0
# The stored setup per slot: MIDI group (CC, channel, message, option, attack,
# decay) and the six curve parameters, none of them the window's defaults.
STORED = {
    0: ((5, 3, 0, 9, 7, 9), (58, 214, 0, 150, 0, 254)),
    1: ((74, 1, 1, 4, 20, 30), (100, 90, 10, 240, 8, 250)),
    2: ((20, 5, 0, 2, 0, 99), (127, 40, 0, 254, 100, 254)),
    3: ((21, 16, 4, 5, 1, 2), (30, 0, 254, 0, 254, 0)),
}


def table_points(curve):
    table = curve_table(*curve)
    return [table[4 * k] for k in range(32)] + [table[127]]


def write_stored_setup(path):
    """A state file as "make permanent" leaves it, tables matching the curves."""
    with open(path, "w") as state:
        for slot, (midi, curve) in STORED.items():
            for group, values in (("midi", midi), ("curve", curve), ("table", table_points(curve))):
                state.write("device 0 slot %d %s %s\n" % (slot, group, " ".join(map(str, values))))


def slot_settings(dump):
    """The settings of every slot in a `ctl dump`, without the live mode."""
    return {key: value for key, value in dump.items()
            if key.startswith("device0.slot") and not key.endswith(".live")}


def question(program, text="Store the settings in the controller before quitting?"):
    """The quit question, once it shows."""
    box = program.window(lambda w: w.getRoleName() == "alert", 10, "the quit question")
    shown = message_text(box)
    if text not in shown:
        raise AssertionError("not the quit question %r: %r" % (text, shown))
    return box


def alerts(program):
    return [w for w in windows_of(program.process.pid) if w[0] == "alert"]


class MergeTest(EndToEndTest):
    def test_one_slider_moved_before_plugging_in_changes_that_setting_only(self):
        state = self.folder + "/stored-setup"
        write_stored_setup(state)
        emulator = self.start_emulator("--unplugged", state=state)
        stored = slot_settings(emulator.dump())
        self.assertEqual(stored["device0.slot0.bending"], "58")

        program = self.start_program(emulator)
        program.wait_for_log("Waiting for controller...")
        program.move_slider("Breath", BENDING, 40)
        program.wait_for_log(WAITING)
        emulator.ctl("plug")
        program.wait_for_log("Breath Bending %d was sent; the other settings are the controller's"
                             % shown_value(BENDING, 40), 30)

        expected = dict(stored)
        expected["device0.slot0.bending"] = "40"
        new_curve = (40,) + STORED[0][1][1:]
        expected["device0.slot0.table"] = " ".join(map(str, table_points(new_curve)))
        self.assertEqual(slot_settings(emulator.dump()), expected)
        # The window shows what the controller now holds.
        self.assertEqual(program.slider_values("Breath")[:6], shown_values(new_curve))
        self.assertEqual(program.slider_values("Bite")[:6], shown_values(STORED[1][1]))


class QuitTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.state = self.folder + "/state"
        self.emulator = self.start_emulator(state=self.state)
        self.program = self.start_program(self.emulator)
        self.program.wait_for_log(CONNECTED)

    def stored_bending(self):
        """Breath's bending after a power cycle: what the controller stores."""
        self.emulator.ctl("unplug")
        self.emulator.ctl("plug")
        return self.emulator.dump()["device0.slot0.bending"]

    def edit_and_upload(self, bending):
        self.program.move_slider("Breath", BENDING, bending)
        wait_until(lambda: self.emulator.dump()["device0.slot0.bending"] == str(bending), 10, "the edit to arrive")
        wait_until(lambda: self.program.button_enabled("Make permanent"), 10, "the upload to complete")

    def test_nothing_unstored_quits_at_once(self):
        press_keys(self.program, "ctrl+q")
        # Any question would keep the program running.
        self.assertEqual(self.program.process.wait(15), 0)

    def test_unstored_settings_are_stored_when_asked_to(self):
        self.edit_and_upload(40)
        press_keys(self.program, "ctrl+q")
        press_in(question(self.program), "Store in controller")
        self.assertEqual(self.program.process.wait(15), 0)
        self.assertEqual(self.stored_bending(), "40")

    def test_cancel_keeps_the_window_and_quitting_without_storing_loses_the_edit(self):
        self.edit_and_upload(40)
        press_keys(self.program, "ctrl+q")
        press_in(question(self.program), "Cancel")
        wait_until(lambda: alerts(self.program) == [], 10, "the question to close")
        self.assertIsNone(self.program.process.poll())
        self.edit_and_upload(41)  # the window still works
        press_keys(self.program, "ctrl+q")
        press_in(question(self.program), "Quit without storing")
        self.assertEqual(self.program.process.wait(15), 0)
        self.assertEqual(self.stored_bending(), "127")


class NeverReachedTest(EndToEndTest):
    def test_edits_made_with_no_controller_are_said_to_be_lost_before_quitting(self):
        emulator = self.start_emulator("--unplugged")
        program = self.start_program(emulator)
        program.wait_for_log("Waiting for controller...")
        program.move_slider("Breath", BENDING, 40)
        program.wait_for_log(WAITING)
        press_keys(program, "ctrl+q")
        press_in(question(program, "Your changes never reached a controller"), "Cancel")
        wait_until(lambda: alerts(program) == [], 10, "the question to close")
        self.assertIsNone(program.process.poll())
        press_keys(program, "ctrl+q")
        press_in(question(program, "Your changes never reached a controller"), "Quit without storing")
        self.assertEqual(program.process.wait(15), 0)


if __name__ == "__main__":
    unittest.main()
