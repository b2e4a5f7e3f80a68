"""A preset named on the command line: loaded once the window shows and
uploaded in one go; a bad file changes nothing."""

import os
import unittest

from hlv_e2e import TITLE, EndToEndTest, curve_table, shown_values, table_messages, wait_until, writes

CONNECTED = "Halvane Breath Controller connected"
CORRUPT = 'Error: corrupt or invalid preset file'
TABS = ["Breath", "Bite", "Nod", "Tilt"]
# Per slot: channel, cc, deviceOption, message, then the eight slider positions.
# Slot 2 repeats slot 0's assignment: a preset is applied without the MIDI rule.
PRESET = {
    0: (3, 7, 11, 0, 200, 90, 10, 240, 5, 250, 12, 34),
    1: (4, 74, 9, 1, 60, 180, 30, 200, 20, 230, 0, 99),
    2: (3, 7, 2, 0, 127, 40, 0, 254, 100, 254, 7, 0),
    3: (16, 13, 5, 4, 254, 0, 254, 0, 254, 0, 1, 2),
}
# What the emulated controller holds before: Bite differs from the defaults.
STATE = "device 0 slot 1 midi 74 3 0 9 12 34\ndevice 0 slot 1 curve 200 90 10 240 5 250\n"
BITE_BEFORE = [200, 90, 10, 240, 5, 250, 12, 34]


def expected_upload(preset):
    sent = []
    for slot in range(4):
        channel, cc, option, message, *sliders = preset[slot]
        sent.append([0, 0x20 + slot, cc, channel, message, option, sliders[6], sliders[7], 0])
        sent.append([0, 0x24 + slot, *sliders[:6], 0])
        sent.extend(table_messages(slot, curve_table(*sliders[:6])))
    return sent


def last_preset(env):
    path = os.path.join(env["XDG_CONFIG_HOME"], "HLVMidiBreathCtrl.conf")
    if not os.path.exists(path):
        return None
    with open(path) as config:
        return next((line.strip().split("=", 1)[1] for line in config if line.startswith("LastPreset=")), None)


class CommandLinePresetTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        state = os.path.join(self.folder, "state")
        with open(state, "w") as file:
            file.write(STATE)
        self.emulator = self.start_emulator(state=state)

    def test_a_preset_is_loaded_after_the_window_shows_and_uploaded_once(self):
        path = self.write_preset("Stage Left", PRESET)
        program = self.start_program(self.emulator, args=[path])
        program.wait_for_log("Preset Stage Left loaded")
        lines = program.log_lines()
        # The connection's read-back came first and did not overwrite the preset.
        self.assertLess(lines.index(CONNECTED), lines.index("Preset Stage Left loaded"))
        self.assertEqual(program.title(), TITLE + " - Stage Left")
        for slot, tab in enumerate(TABS):
            self.assertEqual(program.slider_values(tab), shown_values(PRESET[slot][4:]), tab)
        # Breath holds the same number on the same channel: Nod's CC combo says so beside its list.
        self.assertEqual(program.combo_texts("Nod"), ["4", "Control Change", "7    [Channel Volume]"])
        self.assertEqual(program.combo_tooltip("Nod", 2), "Other sensors use 7 (Breath)")

        wait_until(lambda: len(writes(self.emulator.requests())) >= 32, 10, "the upload")
        self.emulator.wait_past_debounce(len(self.emulator.exchanges()))
        self.assertEqual(writes(self.emulator.requests()), expected_upload(PRESET))
        self.assertEqual(last_preset(program.env), "Stage Left.hlv")

    def test_a_bad_or_missing_file_is_named_in_its_message_and_changes_nothing(self):
        with open(self.write_preset("Good", PRESET), "rb") as file:
            good = file.read()

        def flipped(data):  # one byte inside the slot records
            return data[:100] + bytes([data[100] ^ 0x01]) + data[101:]

        cases = [("flipped", flipped(good)), ("truncated", good[:200]), ("empty", b""),
                 ("plain text", b"LastPreset=Good.hlv\n" * 20), ("missing", None)]
        for name, content in cases:
            with self.subTest(name):
                path = os.path.join(self.folder, name + ".hlv")
                if content is not None:
                    with open(path, "wb") as file:
                        file.write(content)
                before = len(self.emulator.exchanges())
                program = self.start_program(self.emulator, args=[path], name=name)
                named = 'Cannot load preset file "%s"' % path
                if content is None:
                    named += ": No such file or directory"
                program.wait_for_lines([named, CORRUPT])
                self.emulator.wait_past_debounce(len(self.emulator.exchanges()))
                self.assertEqual(writes(self.emulator.requests(before)), [])
                self.assertEqual(program.title(), TITLE)
                self.assertEqual(program.slider_values("Bite"), shown_values(BITE_BEFORE))
                self.assertEqual(program.combo_texts("Bite")[0], "4")
                self.assertIsNone(last_preset(program.env))
                program.stop()


if __name__ == "__main__":
    unittest.main()
