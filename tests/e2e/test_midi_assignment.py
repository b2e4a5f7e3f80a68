"""MIDI channel, message and controller number chosen in the combos: accepted
choices reach the controller, conflicting ones are refused and undone."""

import unittest

import pyatspi

from hlv_e2e import TITLE, EndToEndTest, wait_until, writes

CONNECTED = "Halvane Breath Controller connected"
TABS = ["Breath", "Bite", "Nod", "Tilt"]
CHANNEL, MESSAGE, CC = range(3)  # combo order on every page
# Per slot: cc, channel, message, deviceOption, attack, decay. Nod sends pitch
# bend up on channel 1.
START = [[2, 0, 0, 7, 3, 4], [1, 0, 0, 8, 5, 6], [12, 0, 2, 9, 0, 0], [13, 0, 0, 10, 0, 0]]
ENDING = " sensor. No two sensors must be set to the same combination of MIDI Channel, Message or CCs"


def write_midi(slot, values):
    cc, channel, message, option, attack, decay = values
    return [0, 0x20 + slot, cc, channel, message, option, attack, decay, 0]


class MidiAssignmentTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        state = self.folder + "/state"
        with open(state, "w") as file:
            for slot, values in enumerate(START):
                file.write("device 0 slot %d midi %s\n" % (slot, " ".join(map(str, values))))
        self.emulator = self.start_emulator(state=state)
        self.program = self.start_program(self.emulator)
        self.program.wait_for_log(CONNECTED)

    def enabled(self, tab):
        return [combo.getState().contains(pyatspi.STATE_SENSITIVE) for combo in self.program.combos(tab)]

    def test_accepted_choices_are_uploaded_with_the_new_index(self):
        stored = [list(values) for values in START]
        # tab, combo, entry, (field, value) stored, enabled (channel, message, cc) afterwards
        cases = [
            ("Bite", CC, "74  [Sound Controller 5]", (0, 74), [True, True, True]),
            ("Bite", MESSAGE, "Aftertouch", (2, 1), [True, True, False]),
            ("Tilt", CHANNEL, "2", (1, 1), [True, True, True]),
            # Pitch bend like Nod's, but on another channel.
            ("Tilt", MESSAGE, "Pitch Bend Down", (2, 3), [True, True, False]),
            ("Tilt", CHANNEL, "Disable", (1, 16), [True, False, False]),
        ]
        for tab, combo, entry, (field, value), enabled in cases:
            with self.subTest(tab=tab, entry=entry):
                before = len(self.emulator.exchanges())
                self.program.choose(tab, combo, entry)
                stored[TABS.index(tab)][field] = value
                wait_until(lambda: len(writes(self.emulator.requests(before))) >= 32, 10, "the upload")
                self.emulator.wait_past_debounce(len(self.emulator.exchanges()))
                sent = writes(self.emulator.requests(before))
                self.assertEqual(len(sent), 32)
                self.assertEqual([r for r in sent if r[1] < 0x24],
                                 [write_midi(slot, values) for slot, values in enumerate(stored)])
                self.assertEqual(self.program.combo_texts(tab)[combo], entry)
                # The toolkit updates the states of shown controls only.
                self.program.show_page(tab)
                wait_until(lambda: self.enabled(tab) == enabled, 3, "the combos' enabled states")
        self.assertEqual(self.program.title(), TITLE)
        self.assertFalse([line for line in self.program.log_lines() if line.startswith("Failed")])

    def test_a_conflicting_choice_is_refused_restored_and_not_uploaded(self):
        cases = [
            # The message names Breath, which uses the number.
            ("Bite", CC, "2    [Breath Controller]",
             "Failed changing MIDI CC for Bite" + ENDING, "Breath already sends CC 2 [Breath Controller] on channel 1"),
            # Up against down on the same channel is still pitch bend twice.
            ("Tilt", MESSAGE, "Pitch Bend Down",
             "Failed changing MIDI Message for Tilt" + ENDING, "Nod already sends Pitch Bend Up on channel 1"),
        ]
        self.assertEqual(self.program.combo_tooltip("Bite", CC).split("\n")[1:],
                         ["Other sensors use 2 (Breath), 13 (Tilt)"])
        for tab, combo, entry, message, holder in cases:
            with self.subTest(tab=tab, entry=entry):
                shown = self.program.combo_texts(tab)
                before = len(self.emulator.exchanges())
                log_since = len(self.program.log_lines())
                self.program.choose(tab, combo, entry)
                self.program.wait_for_log(message)
                # Who holds the combination, on a line of its own.
                self.assertEqual(self.program.log_lines()[log_since:], [message, holder])
                wait_until(lambda: self.program.combo_texts(tab) == shown, 3, "the old entry to come back")
                self.emulator.wait_past_debounce(len(self.emulator.exchanges()))
                self.assertEqual(writes(self.emulator.requests(before)), [])


if __name__ == "__main__":
    unittest.main()
