"""Every control explains itself to a screen reader: each slider, combo and
button, and the plot, gives the accessibility bus the explanation its tooltip
shows, on every page; the "MIDI CC" combo's goes on with the numbers the
other sensors use, and follows a change of them."""

import json
import subprocess
import unittest

from hlv_e2e import CONTROL_HELP_TEXTS, EndToEndTest, by_role, find_all, wait_until

CONNECTED = "Halvane Breath Controller connected"
TABS = ["Breath", "Bite", "Nod", "Tilt"]
CC = 2


def help_texts():
    """The window's explanations, as the program's own table gives them."""
    output = subprocess.run([CONTROL_HELP_TEXTS], check=True, capture_output=True, text=True, timeout=10).stdout
    return json.loads(output)


class ControlHelpTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.texts = help_texts()
        self.emulator = self.start_emulator()
        self.program = self.start_program(self.emulator)
        self.program.wait_for_log(CONNECTED)

    def test_every_slider_combo_button_and_the_plot_has_its_explanation_as_description(self):
        settings = self.texts["settings"]
        slider_texts = [text for _, text in settings[:8]]
        combo_texts = [text for _, text in settings[8:]]
        self.assertEqual(len(set(slider_texts + combo_texts)), 11, "one explanation per setting")
        frame = self.program.frame()
        for tab in TABS:
            with self.subTest(page=tab):
                self.assertEqual([s.description for s in self.program.sliders(tab)], slider_texts)
                combos = [self.program.combo_tooltip(tab, i) for i in range(len(combo_texts))]
                self.assertEqual(combos[:CC], combo_texts[:CC])
                # The explanation first, then what the other sensors use.
                self.assertEqual(combos[CC].split("\n")[0], combo_texts[CC])
                self.assertRegex(combos[CC], r"\nOther sensors use \d+ \(\w+\)")
                buttons = find_all(self.program.page(tab), by_role("push button"))
                self.assertGreaterEqual(len(buttons), 2)
                for button in buttons:
                    self.assertEqual(button.description, self.texts["buttons"][button.name], button.name)
        below = [b for b in find_all(frame, by_role("push button"))
                 if b.name in ("Make permanent", "Save preset", "Load preset", "Switch to B")]
        self.assertEqual(sorted(b.name for b in below), ["Load preset", "Make permanent", "Save preset", "Switch to B"])
        for button in below:
            self.assertEqual(button.description, self.texts["buttons"][button.name], button.name)
        plot = find_all(frame, lambda n: n.name == "Sensitivity" and n.getRoleName() != "label")[0]
        self.assertTrue(plot.description.startswith(self.texts["plot"] + ". Response curves of"), plot.description)

    def test_the_cc_combos_description_follows_the_numbers_other_sensors_use(self):
        explanation = self.texts["settings"][10][1]
        before = self.program.combo_tooltip("Breath", CC)
        self.assertNotIn("40 (Bite)", before)
        self.program.choose("Bite", CC, "40")
        wait_until(lambda: "40 (Bite)" in self.program.combo_tooltip("Breath", CC), 5,
                   "Breath's CC description to follow")
        self.assertTrue(self.program.combo_tooltip("Breath", CC).startswith(explanation + "\nOther sensors use "))
        # A sensor's own number is not among the others'.
        self.assertNotIn("(Bite)", self.program.combo_tooltip("Bite", CC))
        self.assertTrue(self.program.combo_tooltip("Bite", CC).startswith(explanation + "\n"))


if __name__ == "__main__":
    unittest.main()
