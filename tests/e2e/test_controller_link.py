"""Finding the controller, reading it back, uploading, monitoring, reconnecting."""

import time
import unittest

from hlv_e2e import (UPLOAD_DELAY_MS, EndToEndTest, colours_in, curve_table, find_all, by_role, press_in,
                     press_button_with_keys, list_entries, message_text, program_interval, select_in_list,
                     shown_value, shown_values, table_messages, wait_until, windows_of, writes)

CONNECTED = "Halvane Breath Controller connected"
SLOT_COLOURS = [(255, 0, 0), (0, 191, 0), (0, 0, 255), (0, 191, 255)]
FULL_UPLOAD = [0x20, 0x24] + [0x40] * 6 + [0x21, 0x25] + [0x41] * 6 + \
    [0x22, 0x26] + [0x42] * 6 + [0x23, 0x27] + [0x43] * 6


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
        # On the window's scales: Bending 73, Symmetry 35%, MIDI Max 125 ...
        self.assertEqual(program.slider_values("Bite"), [73, 35, 5, 120, 2, 125, 5, 13])
        self.assertEqual(program.combo_texts("Bite"), ["4", "Control Change", "74  [Sound Controller 5]"])
        self.assertEqual(program.combo_texts("Nod"), ["Disable", "Aftertouch", "0    [Bank Select]"])
        self.assertEqual(program.slider_values("Breath"), [0, 50, 0, 127, 0, 127, 0, 0])
        # A connection only reads: nothing is written back.
        self.assertEqual(writes(emulator.requests()), [])

    def test_only_the_present_slots_get_pages_with_their_own_tab_images(self):
        emulator = self.start_emulator("--slots", "0,2")
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        self.assertEqual(program.tabs(), ["Breath", "Nod"])
        tabs = find_all(program.frame(), by_role("page tab"))
        # The tabs are drawn a little after they are made.
        wait_until(lambda: SLOT_COLOURS[0] in colours_in(tabs[0], 24), 10, "the Breath tab's image")
        wait_until(lambda: SLOT_COLOURS[2] in colours_in(tabs[1], 24), 10, "the Nod tab's image")
        self.assertNotIn(SLOT_COLOURS[1], colours_in(tabs[1], 24))

    def test_two_controllers_ask_which_one_and_cancel_asks_again(self):
        emulator = self.start_emulator("--device", "--product-id", "21", "--product", "Second Controller")
        program = self.start_program(emulator)
        dialog = program.dialog("Select controller")
        press_in(dialog, "Cancel")
        dialog = wait_until(lambda: program.dialog("Select controller"), 10, "the choice to come back")
        select_in_list(dialog, "2: Halvane Breath Controller (at breath-emulator:0)")
        press_in(dialog, "OK")
        program.wait_for_log("Halvane Breath Controller (at breath-emulator:0) connected")

    def test_units_of_one_make_are_told_apart_in_the_choice_and_once_connected(self):
        # Two report serial numbers, the third none: its path tells it apart.
        emulator = self.start_emulator("--serial", "HB-1001", "--device", "--serial", "HB-1002",
                                       "--device", "--slots", "0")
        program = self.start_program(emulator)
        dialog = program.dialog("Select controller")
        self.assertEqual(list_entries(dialog), ["1: Halvane Breath Controller (serial HB-1001)",
                                                "2: Halvane Breath Controller (serial HB-1002)",
                                                "3: Halvane Breath Controller (at breath-emulator:2)"])
        self.assertIn("Please select your controller from the list", [label.name for label in
                                                                      find_all(dialog, by_role("label"))])
        select_in_list(dialog, "2: Halvane Breath Controller (serial HB-1002)")
        press_in(dialog, "OK")
        connected = "Halvane Breath Controller (serial HB-1002) connected"
        program.wait_for_log(connected)
        wait_until(lambda: [bar.name for bar in find_all(program.frame(), by_role("status bar"))] == [connected], 5,
                   "the status bar to name the unit")
        # The unit named is the one the window talks to.
        with open(emulator.folder + "/emulator.log") as log:
            self.assertIn("device 1 opened", log.read())


class UploadTest(EndToEndTest):
    def test_a_slider_drag_gives_one_upload_after_the_last_movement(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        self.assertFalse(program.button_enabled("Make permanent"))
        before = len(emulator.exchanges())
        moves = [(0, 140), (0, 160), (0, 180), (0, 200), (0, 220), (1, 89)]  # Symmetry 35%
        # A move returns once the program has handled it, so the time from the
        # start of one move to the end of the next bounds the program's pause.
        widest_pause = 0.0
        started = None
        for slider, value in moves:
            now = time.monotonic()
            program.move_slider("Breath", slider, value)
            if started is not None:
                widest_pause = max(widest_pause, time.monotonic() - started)
            started = now
            time.sleep(0.05)
        after_moves = len(emulator.exchanges())
        # The upload after the last move ends by enabling "Make permanent".
        wait_until(lambda: len(writes(emulator.requests(after_moves))) >= 32 and
                   program.button_enabled("Make permanent"), 10, "the upload")
        emulator.wait_past_debounce(len(emulator.exchanges()))

        last = writes(emulator.requests(after_moves))
        self.assertEqual([r[1] for r in last], FULL_UPLOAD)
        self.assertEqual(last[1], [0, 0x24, 220, 89, 0, 254, 0, 254, 0])
        self.assertEqual(last[2:8], table_messages(0, curve_table(220, 89, 0, 254, 0, 254)))
        self.assertEqual(last[10:16], table_messages(1, list(range(128))))
        sent = writes(emulator.requests(before))
        if widest_pause < UPLOAD_DELAY_MS / 1000.0:
            # Every move came within the debounce of the one before: one upload.
            self.assertEqual(sent, last)
        else:
            # A loaded machine paused longer between two moves, so an earlier
            # upload may have begun; each one begins with slot 0.
            self.assertEqual(sent[0][1], 0x20)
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
        wait_until(lambda: program.slider_values("Bite") == shown_values([127, 127, 0, 254, 0, 254, 0, 0]), 5,
                   "the reset")
        self.assertEqual(program.slider_values("Breath")[0], shown_value(0, 30))
        wait_until(lambda: emulator.dump().get("device0.slot1.decay_filter") == "0", 5, "the reset to arrive")

    def test_make_permanent_and_calibrate_reach_the_controller(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        self.assertFalse(program.button_enabled("Make permanent"))
        program.show_page("Nod")
        press_button_with_keys(program, find_all(program.page("Nod"), by_role("push button", "Calibrate"))[0])
        program.wait_for_lines(["Nod calibration successful", "Now nod through the sensor's full range"])
        self.assertIn([0, 0x62, 0, 0, 0, 0, 0, 0, 0], emulator.requests())
        # The dialog says the same and waits for Done.
        dialog = program.dialog("Calibrate Nod")
        self.assertIn("Now nod through the sensor's full range", message_text(dialog))
        press_in(dialog, "Done")
        wait_until(lambda: ("dialog", "Calibrate Nod") not in windows_of(program.process.pid)
                   and ("frame", "Calibrate Nod") not in windows_of(program.process.pid), 5, "the dialog to close")
        self.assertTrue(program.button_enabled("Make permanent"))
        program.press("Make permanent")
        program.wait_for_log("Permanent changes successful")
        self.assertIn([0, 0x50, 0, 0, 0, 0, 0, 0, 0], emulator.requests())
        self.assertFalse(program.button_enabled("Make permanent"))

    def test_make_permanent_before_any_controller_says_none_was_found(self):
        emulator = self.start_emulator("--unplugged")
        program = self.start_program(emulator)
        program.wait_for_log("Waiting for controller...")
        self.assertTrue(program.button_enabled("Make permanent"))
        program.press("Make permanent")
        program.wait_for_log("Error communicating with controller: No controller found")
        self.assertTrue(program.button_enabled("Make permanent"))
        self.assertEqual(emulator.requests(), [])


class MonitoringTest(EndToEndTest):
    def test_unplug_reports_and_plugging_in_again_shows_the_controller_settings(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        program.move_slider("Breath", 0, 10)
        wait_until(lambda: emulator.dump().get("device0.slot0.bending") == "10", 5, "the edit to arrive")
        # The upload's closing tick enables "Make permanent": the window has
        # nothing left to send.
        wait_until(lambda: program.button_enabled("Make permanent"), 5, "the upload to complete")
        emulator.ctl("unplug")
        program.wait_for_log("Controller disconnected")
        self.assertTrue(program.button_enabled("Make permanent"), "a disconnection leaves it as it was")
        emulator.ctl("plug")
        # Unplugging lost what was not made permanent, and the window shows
        # what the controller holds again.
        wait_until(lambda: program.log_lines().count(CONNECTED) == 2, 10, "the reconnection")
        wait_until(lambda: program.slider_values("Breath")[0] == shown_value(0, 127), 5, "the controller's settings")

    def test_live_values_move_the_markers_and_they_vanish_when_the_values_stop(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        for slot in range(4):
            emulator.ctl("live", slot, "off")
        # Every marker has timed out once the program has polled without a
        # fresh value for longer than the longest time-out: it polls again only
        # after the last poll ended, so the time-outs came due before.
        quiet = program_interval("CURSOR_TIMEOUT_CURVE_MS", "plot/live_cursor.h") // \
            program_interval("POLL_INTERVAL_MS") + 3
        since = len(emulator.exchanges())
        polls = emulator.wait_for_polls(quiet, since)
        self.assertEqual([reply for _, reply in polls if reply is None or any(reply[4:8])], [])
        frame = program.frame()
        still = colours_in(frame)
        emulator.ctl("live", 2, 64)
        # Slot 2's marker: a white disc ringed in its colour over the curves.
        wait_until(lambda: colours_in(frame) != still, 15, "a marker to appear")
        emulator.ctl("live", 2, "off")
        wait_until(lambda: colours_in(frame) == still, 15, "the marker to vanish")


if __name__ == "__main__":
    unittest.main()
