"""The info bar at the top of the window: a refused MIDI change, an unplugged
controller and its return are said there and announced to screen readers, and
the swap a refusal offers reaches the controller."""

import unittest

from hlv_e2e import Announcements, EndToEndTest, by_role, find_all, wait_until, writes

CONNECTED = "Halvane Breath Controller connected"
CC = 2  # the combo's place on a page: channel, message, CC
# Per slot: cc, channel, message, deviceOption, attack, decay.
START = [[2, 0, 0, 9, 0, 0], [1, 0, 0, 9, 0, 0], [12, 0, 0, 9, 0, 0], [13, 0, 0, 9, 0, 0]]
REFUSAL = ("Failed changing MIDI CC for Bite sensor. No two sensors must be set to the same combination "
           "of MIDI Channel, Message or CCs")
HOLDER = "Breath already sends CC 2 [Breath Controller] on channel 1"
DISCONNECTED = "Controller disconnected"
PLUG_IN_AGAIN = "Plug it in again: the window finds it by itself and sends it the changes you make meanwhile."
# What the emulator is told, and what the info bar and the status line
# announce then.
LINK_CHANGES = [
    ("unplug", DISCONNECTED + "\n" + PLUG_IN_AGAIN, DISCONNECTED),
    ("plug", CONNECTED, CONNECTED),
]


class InfoBarTest(EndToEndTest):
    def test_a_refused_change_is_announced_and_its_swap_reaches_the_controller(self):
        state = self.folder + "/state"
        with open(state, "w") as file:
            for slot, values in enumerate(START):
                file.write("device 0 slot %d midi %s\n" % (slot, " ".join(map(str, values))))
        emulator = self.start_emulator(state=state)
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        announcements = Announcements(program.process.pid)
        self.addCleanup(announcements.stop)

        program.choose("Bite", CC, "2    [Breath Controller]")
        program.wait_for_lines([REFUSAL, HOLDER])
        role, text = announcements.wait_for(lambda entry: entry[1].startswith(REFUSAL), 10,
                                            "the refusal to be announced")
        self.assertEqual(role, "info bar")
        self.assertEqual(text.splitlines()[:2], [REFUSAL, HOLDER])
        self.assertEqual(program.combo_texts("Bite")[CC], "1    [Modulation Wheel]")

        bars = find_all(program.frame(), by_role("info bar"))
        self.assertEqual(len(bars), 1)
        swap = wait_until(lambda: find_all(bars[0], by_role("push button", "Swap with Breath")), 5,
                          "the swap button")
        before = len(emulator.exchanges())
        swap[0].queryAction().doAction(0)
        program.wait_for_log("MIDI assignments of Bite and Breath swapped")
        wait_until(lambda: len(writes(emulator.requests(before))) >= 32, 10, "the upload")
        midi = [r for r in writes(emulator.requests(before)) if r[1] < 0x24]
        self.assertEqual([r[2] for r in midi], [1, 2, 12, 13])
        wait_until(lambda: emulator.dump().get("device0.slot0.midi_cc") == "1", 5, "Breath's new CC")
        self.assertEqual(program.combo_texts("Breath")[CC], "1    [Modulation Wheel]")
        self.assertEqual(program.combo_texts("Bite")[CC], "2    [Breath Controller]")

        for command, bar_text, status_text in LINK_CHANGES:
            with self.subTest(command):
                announcements.heard.clear()
                emulator.ctl(command)
                for role, text in (("info bar", bar_text), ("status bar", status_text)):
                    announcements.wait_for(lambda entry: entry == (role, text), 15,
                                           "%r announced by the %s" % (text, role))


if __name__ == "__main__":
    unittest.main()
