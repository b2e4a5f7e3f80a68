"""Faults of the controller link during an upload: whatever fails on the way,
once the program has settled the controller holds what the window shows.

Each fault is aimed at the first table write of slot 1 (`fault KIND 1 on
0x41`), so it lands in the middle of an upload, after slot 0 was sent and
before slots 2 and 3; polls go through untouched. The edits are on slot 3 (a
preset changes slots 2 and 3), so an upload that was given up on would leave
them behind."""

import unittest

from hlv_e2e import (HANDED_OFF, EndToEndTest, curve_table, program_interval, run_to_end, shown_value,
                     wait_until)

CONNECTED = "Halvane Breath Controller connected"
WAITING = "Your changes will be sent to the controller as soon as it is connected"
GAVE_UP = "Your changes did not reach the controller"
ERROR_LINE = "Error communicating with controller: "
SENT_AFTER_CONNECT = "The settings shown in the window were sent to the controller"
TABS = ["Breath", "Bite", "Nod", "Tilt"]
MESSAGES = ["Control Change", "Aftertouch", "Pitch Bend Up", "Pitch Bend Down", "Pitch Bend Both"]
DISABLED_CHANNEL = 16
CURVE_KEYS = ["bending", "symmetry", "sensor_min", "sensor_max", "midi_min", "midi_max"]
SLIDER_KEYS = CURVE_KEYS + ["attack_filter", "decay_filter"]
FIRST_TABLE_WRITE_OF_SLOT_1 = "0x41"
BENDING = 0  # the slider; it travels in the curve group and the table
FAULTS = ["timeout", "write-error", "short", "late"]
# What each fault leaves in the transcript after the request it hit.
FAULT_REPLY = {"timeout": "< none", "write-error": "< none", "late": "< none"}


def table_points(table):
    """The 33 points the controller keeps of a 128-entry table."""
    return [table[4 * k] for k in range(32)] + [table[127]]


def slot_of_dump(dump, slot):
    prefix = "device0.slot%d." % slot
    return {key[len(prefix):]: value for key, value in dump.items() if key.startswith(prefix)}


def window_as_shown(program):
    """The window's settings per slot: the MIDI fields in the controller's
    terms, the sliders as they show (their scales, see e2e_atspi.py). The
    window keeps a value its scale cannot show exactly, so the controller's
    values cannot be told from what it shows: controller_shows checks the
    controller's table against its own values instead."""
    slots = {}
    for slot, tab in enumerate(TABS):
        sliders = program.slider_values(tab)
        channel, message, cc = program.combo_texts(tab)
        values = dict(zip(SLIDER_KEYS, map(str, sliders)))
        values.update(midi_channel=str(DISABLED_CHANNEL if channel == "Disable" else int(channel) - 1),
                      midi_message=str(MESSAGES.index(message)), midi_cc=cc.split()[0])
        slots[slot] = values
    return slots


def controller_holds(emulator, expected):
    """The controller's settings, in the keys of expected, per slot."""
    dump = emulator.dump()
    return {slot: {key: slot_of_dump(dump, slot).get(key) for key in values} for slot, values in expected.items()}


def controller_shows(emulator, window):
    """The controller's settings in the keys of window_as_shown, the
    sliders as the window would show them; a table that is not the one of the
    controller's own curve values is added, to tell."""
    dump = emulator.dump()
    slots = {}
    for slot, values in window.items():
        held = slot_of_dump(dump, slot)
        shown = {}
        for key in values:
            if key in SLIDER_KEYS and held.get(key) is not None:
                shown[key] = str(shown_value(SLIDER_KEYS.index(key), int(held[key])))
            else:
                shown[key] = held.get(key)
        if held.get("table") is not None:
            own = " ".join(map(str, table_points(curve_table(*[int(held[key]) for key in CURVE_KEYS]))))
            if held["table"] != own:
                shown["table"] = held["table"]
        slots[slot] = shown
    return slots


def preset_as_controller(preset):
    slots = {}
    for slot, (channel, cc, option, message, *sliders) in preset.items():
        values = dict(zip(SLIDER_KEYS, map(str, sliders)))
        values.update(midi_channel=str(channel), midi_cc=str(cc), device_option=str(option),
                      midi_message=str(message), table=" ".join(map(str, table_points(curve_table(*sliders[:6])))))
        slots[slot] = values
    return slots


def transcript_lines(emulator):
    with open(emulator.transcript) as text:
        return text.read().splitlines()


class LinkFaultTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.emulator = self.start_emulator()

    def aim_fault(self, program, kind):
        """Returns where the transcript and the message area stood."""
        since = (len(transcript_lines(self.emulator)), len(program.log_lines()))
        self.emulator.ctl("fault", kind, 1, "on", FIRST_TABLE_WRITE_OF_SLOT_1)
        return since

    def wait_until_settled(self, program, kind, since):
        """The aimed fault has hit the upload, and an upload begun after the
        last change has completed (only that enables "Make permanent") or been
        given up on."""
        transcript_since, log_since = since
        wait_until(lambda: self.emulator.dump()["faults_pending"] == "0", 30, "the %s fault to hit" % kind)
        wait_until(lambda: program.button_enabled("Make permanent") or self.gave_up(program, log_since), 30,
                   "the upload to complete or be given up on after " + kind)
        lines = transcript_lines(self.emulator)
        hit = next(i for i in range(transcript_since, len(lines)) if lines[i].startswith("> 00 41 00 "))
        if kind in FAULT_REPLY:
            self.assertEqual(lines[hit + 1], FAULT_REPLY[kind])
        else:
            self.assertEqual(len(lines[hit + 1].split()), 1 + 7, "a 7-byte reply: " + lines[hit + 1])
        if kind == "late":
            # The reply came after all, in front of a later request's reply
            # or by itself; the program read past it and carried on.
            wait_until(lambda: any(line.startswith("<< late ") for line in transcript_lines(self.emulator)[hit:]),
                       15, "the late reply")
        self.assertEqual(self.gave_up(program, log_since), [])

    @staticmethod
    def gave_up(program, log_since):
        return [line for line in program.log_lines()[log_since:] if line.startswith(GAVE_UP)]

    def test_an_upload_failing_at_every_attempt_logs_the_error_then_what_became_of_the_changes(self):
        program = self.start_program(self.emulator)
        program.wait_for_log(CONNECTED)
        log_since = len(program.log_lines())
        attempts = program_interval("UPLOAD_ATTEMPTS", "device/upload.h")
        self.emulator.ctl("fault", "write-error", attempts, "on", FIRST_TABLE_WRITE_OF_SLOT_1)
        program.move_slider("Breath", BENDING, 40)
        wait_until(lambda: self.gave_up(program, log_since), 30, "the upload to be given up on")
        # The emulator's text for a failed write, then the explanation on a line of its own.
        self.assertEqual(program.log_lines()[log_since:],
                         [ERROR_LINE + "Input/output error", self.gave_up(program, log_since)[0]])

    def test_a_fault_during_an_upload_leaves_the_controller_holding_the_window(self):
        program = self.start_program(self.emulator)
        program.wait_for_log(CONNECTED)
        for step, kind in enumerate(FAULTS):
            with self.subTest(kind):
                since = self.aim_fault(program, kind)
                # One change: a second one could start a new upload after the
                # fault had hit the first.
                program.move_slider("Tilt", BENDING, 40 + 10 * step)
                self.wait_until_settled(program, kind, since)
                window = window_as_shown(program)
                self.assertEqual(window[3]["bending"], str(shown_value(BENDING, 40 + 10 * step)))
                self.assertEqual(controller_shows(self.emulator, window), window)

    def test_an_edit_made_while_unplugged_is_sent_after_plugging_in_whatever_fails_first(self):
        program = self.start_program(self.emulator)
        program.wait_for_log(CONNECTED)
        for step, kind in enumerate([None] + FAULTS):
            with self.subTest(kind or "no fault"):
                disconnected = program.log_lines().count("Controller disconnected")
                self.emulator.ctl("unplug")
                wait_until(lambda: program.log_lines().count("Controller disconnected") > disconnected, 15,
                           "the program to notice the unplugging")
                # Only the edit is the window's; the rest is the controller's.
                edit_sent = "Tilt Bending %d was sent; the other settings are the controller's" % shown_value(
                    BENDING, 30 + 10 * step)
                sent = program.log_lines().count(edit_sent)
                waiting = program.log_lines().count(WAITING)
                program.move_slider("Tilt", BENDING, 30 + 10 * step)
                wait_until(lambda: program.log_lines().count(WAITING) > waiting, 10,
                           "the change to wait for the controller")
                if kind:
                    since = self.aim_fault(program, kind)
                self.emulator.ctl("plug")
                wait_until(lambda: program.log_lines().count(edit_sent) > sent, 30, "the edit to be sent")
                if kind:
                    self.wait_until_settled(program, kind, since)
                window = window_as_shown(program)
                # The read-back did not put the controller's 127 back.
                self.assertEqual(window[3]["bending"], str(shown_value(BENDING, 30 + 10 * step)))
                self.assertEqual(controller_shows(self.emulator, window), window)

    def test_a_preset_handed_to_the_running_copy_reaches_the_controller_whatever_fails(self):
        program = self.start_program(self.emulator)
        program.wait_for_log(CONNECTED)
        for step, kind in enumerate(FAULTS):
            with self.subTest(kind):
                # Per slot: channel, cc, deviceOption, message, eight slider positions.
                preset = {
                    0: (3, 7, 11, 0, 200, 90, 10, 240, 5, 250, 12, 34),
                    1: (4, 74, 9, 1, 60, 180, 30, 200, 20, 230, 0, 99),
                    2: (5, 20 + step, 2, 0, 127, 40, 0, 254, 100, 254, 7, step),
                    3: (DISABLED_CHANNEL, 13, 5, 4, 30 + 20 * step, 0, 254, 0, 254, 0, 1, 2),
                }
                name = "Fault %s" % kind
                path = self.write_preset(name, preset)
                since = self.aim_fault(program, kind)
                self.assertEqual(run_to_end(self.folder, program.env, [path]), (HANDED_OFF, []))
                program.wait_for_log("Preset %s loaded" % name, 15)
                self.wait_until_settled(program, kind, since)
                expected = preset_as_controller(preset)
                self.assertEqual(controller_holds(self.emulator, expected), expected)
                window = window_as_shown(program)
                self.assertEqual(controller_shows(self.emulator, window), window)


class ErasedControllerTest(EndToEndTest):
    def test_an_erased_controller_gives_valid_values_a_message_per_sensor_and_gets_them(self):
        state = self.folder + "/state"
        with open(state, "w") as file:
            for slot in range(4):
                file.write("device 0 slot %d midi %s\n" % (slot, " ".join(["255"] * 6)))
                file.write("device 0 slot %d curve %s\n" % (slot, " ".join(["255"] * 6)))
        emulator = self.start_emulator(state=state)
        program = self.start_program(emulator)
        program.wait_for_log(SENT_AFTER_CONNECT, 30)
        lines = program.log_lines()
        for slot, tab in enumerate(TABS):
            self.assertIn("The controller held an invalid MIDI assignment and response settings above their "
                          "highest values for sensor %d (%s); the window shows valid values instead, and they "
                          "are sent to the controller" % (slot + 1, tab), lines)
        # Every combo shows an entry of its list (window_as_shown looks each
        # one up). The controller's own numbers are read raw: most sliders
        # show 255 and 254 alike, so only the raw values tell that the
        # repaired ones were sent.
        window = window_as_shown(program)
        dump = emulator.dump()
        held = {slot: {key: int(slot_of_dump(dump, slot)[key]) for key in SLIDER_KEYS} for slot in range(4)}
        self.assertEqual({slot: {key: value for key, value in values.items() if value > 254}
                          for slot, values in held.items()}, {slot: {} for slot in range(4)})
        self.assertEqual(controller_shows(emulator, window), window)


if __name__ == "__main__":
    unittest.main()
