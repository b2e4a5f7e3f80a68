"""Hostile readable presets handed to the running window: each is refused
with the corrupt-file message as soon as it is read, and the window goes on
answering."""

import os
import unittest

from hlv_e2e import HANDED_OFF, EndToEndTest, run_to_end, wait_until

CONNECTED = "Halvane Breath Controller connected"
CANNOT_LOAD = 'Cannot load preset file "%s": %s'
CORRUPT = 'Error: corrupt or invalid preset file'
# Both within the size cap of readable presets (1 MiB).
HOSTILE = [
    ("nested", "[" * 100000, "lists and objects nested more than 8 deep; a preset needs 4"),
    ("keys", "{" + ",".join('"k%05d":0' % i for i in range(90000)) + "}", 'unknown key "k00000"'),
]


class HostilePresetTest(EndToEndTest):
    def test_a_hostile_preset_is_refused_and_the_window_goes_on(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        for index, (name, text, detail) in enumerate(HOSTILE):
            with self.subTest(name):
                path = os.path.join(self.folder, name + ".json")
                with open(path, "w") as file:
                    file.write(text)
                self.assertEqual(run_to_end(self.folder, program.env, [path], name="second-" + name),
                                 (HANDED_OFF, []))
                program.wait_for_lines([CANNOT_LOAD % (path, detail), CORRUPT], 10)
                # The window still answers: a slider change reaches the controller.
                bending = 40 + index
                program.move_slider("Breath", 0, bending)
                wait_until(lambda: emulator.dump()["device0.slot0.bending"] == str(bending), 10,
                           "Bending %d in the controller" % bending)


if __name__ == "__main__":
    unittest.main()
