"""Finding the controller, reading it back, uploading, monitoring, reconnecting."""

import time
import unittest

from hlv_e2e import (EndToEndTest, colours_in, curve_table, find_all, by_role, press_in, select_in_list,
                     table_messages, wait_until)

CONNECTED = "Halvane Breath Controller connected"
SLOT_COLOURS = [(255, 0, 0), (0, 191, 0), (0, 0, 255), (0, 191, 255)]
WRITE_COMMANDS = range(0x20, 0x48)


def writes(requests):
    return [r for r in requests if r[1] in WRITE_COMMANDS]


class ConnectionTest(EndToEndTest):
    def test_connection_fills_sliders_and_combos_from_the_controller(self):
        state = self.folder + "/state"
        with open(state, "w") as file:
            file.write("device 0 slot 1 midi 74 3 0 9 12 34\n"
                       "device 0 slot 1 curve 200 90 10 240 5 250\n"
                       "device 0 slot 2 midi 0 16 1 9 0 0\n")
        emulator = self.start_emulator(state=state)
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        self.assertEqual(program.tabs(), ["Breath", "Bite", "Nod", "Tilt"])
        self.assertEqual(program.slider_values("Bite"), [200, 90, 10, 240, 5, 250, 12, 34])
        self.assertEqual(program.combo_texts("Bite"), ["4", "Control Change", "74  [Sound Controller 5]"])
        self.assertEqual(program.combo_texts("Nod"), ["Disable", "Aftertouch", "0    [Bank Select]"])
        self.assertEqual(program.slider_values("Breath"), [127, 127, 0, 254, 0, 254, 0, 0])
        # A connection only reads: nothing is written back.
        self.assertEqual(writes(emulator.requests()), [])

    def test_only_the_present_slots_get_pages_with_their_own_tab_images(self):
        emulator = self.start_emulator("--slots", "0,2")
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        self.assertEqual(program.tabs(), ["Breath", "Nod"])
        tabs = find_all(program.frame(), by_role("page tab"))
        time.sleep(0.3)  # let the tabs finish drawing
        self.assertIn(SLOT_COLOURS[0], colours_in(tabs[0], 24))
        self.assertIn(SLOT_COLOURS[2], colours_in(tabs[1], 24))
        self.assertNotIn(SLOT_COLOURS[1], colours_in(tabs[1], 24))

    def test_two_controllers_ask_which_one_and_cancel_asks_again(self):
        emulator = self.start_emulator("--device", "--product-id", "21", "--product", "Second Controller")
        program = self.start_program(emulator)
        dialog = program.dialog("Select controller")
        press_in(dialog, "Cancel")
        dialog = wait_until(lambda: program.dialog("Select controller"), 10, "the choice to come back")
        select_in_list(dialog, "Halvane Breath Controller")
        press_in(dialog, "OK")
        program.wait_for_log(CONNECTED)


class UploadTest(EndToEndTest):
    def test_a_slider_drag_gives_one_upload_after_the_last_movement(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        before = len(emulator.exchanges())
        moves = [(0, 140), (0, 160), (0, 180), (0, 200), (0, 220), (1, 90)]
        times = []
        for slider, value in moves:
            program.move_slider("Breath", slider, value)
            times.append(time.monotonic())
            time.sleep(0.05)
        wait_until(lambda: len(writes(emulator.requests(before))) >= 32, 5, "the upload")
        time.sleep(0.5)  # anything more would come within this time
        if max(b - a for a, b in zip(times, times[1:])) > 0.2:
            # A loaded machine let more than the debounce time pass between
            # two moves; only the last upload can be judged then.
            self.skipTest("the moves were too far apart to count uploads")
        sent = writes(emulator.requests(before))
        self.assertEqual(len(sent), 32)
        self.assertEqual([r[1] for r in sent], [0x20, 0x24] + [0x40] * 6 + [0x21, 0x25] + [0x41] * 6 +
                         [0x22, 0x26] + [0x42] * 6 + [0x23, 0x27] + [0x43] * 6)
        self.assertEqual(sent[1], [0, 0x24, 220, 90, 0, 254, 0, 254, 0])
        self.assertEqual(sent[2:8], table_messages(0, curve_table(220, 90, 0, 254, 0, 254)))
        self.assertEqual(sent[10:16], table_messages(1, list(range(128))))
        # The bare title gets no change mark.
        self.assertEqual(program.title(), "Halvane MIDI Breath Controller")

    def test_reset_sensitivity_resets_one_slot_and_uploads(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        program.move_slider("Bite", 7, 99)
        program.move_slider("Breath", 0, 30)
        wait_until(lambda: emulator.dump().get("device0.slot1.decay_filter") == "99", 5, "the edit to arrive")
        program.press("Reset sensitivity", "Bite")
        wait_until(lambda: program.slider_values("Bite") == [127, 127, 0, 254, 0, 254, 0, 0], 5, "the reset")
        self.assertEqual(program.slider_values("Breath")[0], 30)
        wait_until(lambda: emulator.dump().get("device0.slot1.decay_filter") == "0", 5, "the reset to arrive")

    def test_make_permanent_and_calibrate_reach_the_controller(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        self.assertFalse(program.button_enabled("Make permanent"))
        program.press("Calibrate", "Nod")
        program.wait_for_log("Nod calibration successful")
        self.assertIn([0, 0x62, 0, 0, 0, 0, 0, 0, 0], emulator.requests())
        self.assertTrue(program.button_enabled("Make permanent"))
        program.press("Make permanent")
        program.wait_for_log("Permanent changes successful")
        self.assertIn([0, 0x50, 0, 0, 0, 0, 0, 0, 0], emulator.requests())
        self.assertFalse(program.button_enabled("Make permanent"))


class MonitoringTest(EndToEndTest):
    def test_unplug_reports_and_plugging_in_again_shows_the_controller_settings(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        program.move_slider("Breath", 0, 10)
        wait_until(lambda: emulator.dump().get("device0.slot0.bending") == "10", 5, "the edit to arrive")
        emulator.ctl("unplug")
        program.wait_for_log("Controller disconnected")
        emulator.ctl("plug")
        # Unplugging lost what was not made permanent, and the window shows
        # what the controller holds again.
        started = time.monotonic()
        wait_until(lambda: program.log_lines().count(CONNECTED) == 2, 5, "the reconnection")
        self.assertLess(time.monotonic() - started, 2.5)
        wait_until(lambda: program.slider_values("Breath")[0] == 127, 5, "the controller's settings")

    def test_live_values_move_the_markers_and_they_vanish_when_the_values_stop(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        for slot in range(4):
            emulator.ctl("live", slot, "off")
        time.sleep(1.2)  # every marker has timed out
        frame = program.frame()
        still = colours_in(frame)
        emulator.ctl("live", 2, 64)
        # Slot 2's marker: a white disc ringed in its colour over the curves.
        wait_until(lambda: colours_in(frame) != still, 3, "a marker to appear")
        emulator.ctl("live", 2, "off")
        wait_until(lambda: colours_in(frame) == still, 3, "the marker to vanish")


if __name__ == "__main__":
    unittest.main()
