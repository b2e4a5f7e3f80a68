"""The Edit menu against the controller: a change taken back with the
keyboard reaches the controller like any other change."""

import unittest

from hlv_e2e import EndToEndTest, press_keys, shown_value, wait_until

CONNECTED = "Halvane Breath Controller connected"


class UndoTest(EndToEndTest):
    def test_ctrl_z_after_a_slider_change_gives_the_controller_the_old_value(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        old = emulator.dump()["device0.slot0.bending"]
        program.move_slider("Breath", 0, 40)
        wait_until(lambda: emulator.dump().get("device0.slot0.bending") == "40", 5, "the change to arrive")
        press_keys(program, "ctrl+z")
        wait_until(lambda: emulator.dump().get("device0.slot0.bending") == old, 5, "the undone change to arrive")
        self.assertEqual(program.slider_values("Breath")[0], shown_value(0, int(old)))
        press_keys(program, "ctrl+y")
        wait_until(lambda: emulator.dump().get("device0.slot0.bending") == "40", 5, "the redone change to arrive")


if __name__ == "__main__":
    unittest.main()
