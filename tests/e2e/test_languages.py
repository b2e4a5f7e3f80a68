"""The window in the desktop's language. Under LANG=de_DE.UTF-8 a screen
reader reads German menus, slider and combo names, buttons, messages and
status line, and GTK's own file chooser is German too (the program set its
locale); every other test runs in the C locale and reads the English texts."""

import os
import subprocess
import unittest

import pyatspi

from hlv_e2e import (EndToEndTest, by_role, find_all, program_environment, slider_names, wait_until, windows_of,
                     x_windows)

GERMAN = "de_DE.UTF-8"
SLIDERS = ["Krümmung", "Symmetrie", "Sensor-Min.", "Sensor-Max.", "MIDI-Min.", "MIDI-Max.", "Attack-Filter",
           "Decay-Filter"]
COMBOS = ["MIDI-Kanal", "MIDI-Nachricht", "MIDI-CC"]
MENUS = {"Datei": ["Preset laden", "Preset speichern", "Beenden"],
         "Bearbeiten": ["Rückgängig", "Wiederholen", "Sensoreinstellungen kopieren",
                        "Sensoreinstellungen mit MIDI kopieren", "Sensoreinstellungen einfügen", "Zu B wechseln"],
         "Ansicht": ["Immer im Vordergrund"], "Hilfe": ["Benutzerhandbuch", "Über …"]}
CONNECTED = "Halvane Breath Controller verbunden"


def locale_installed(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout.split()
    wanted = name.lower().replace("utf-8", "utf8")
    return any(entry.lower().replace("utf-8", "utf8") == wanted for entry in listed)


def private_locale(folder, name):
    """The locale compiled into folder from Debian's locale sources (the
    locales package), for a machine that has not generated it; LOCPATH
    points the C library there."""
    path = os.path.join(folder, "locales")
    language, charset = name.split(".")
    subprocess.run(["localedef", "-i", language, "-f", charset, os.path.join(path, name)], check=True,
                   capture_output=True, timeout=120)
    return path


class GermanWindowTest(EndToEndTest):
    def start_german(self):
        emulator = self.start_emulator()
        env = program_environment(self.folder, emulator, locale=GERMAN)
        if not locale_installed(GERMAN):
            env["LOCPATH"] = private_locale(self.folder, GERMAN)
        program = self.start_program(emulator, env=env)
        program.wait_for_log(CONNECTED, timeout=15)
        return program

    def test_menus_sliders_and_buttons_read_german(self):
        program = self.start_german()
        frame = program.frame()
        menus = find_all(frame, lambda n: n.getRoleName() == "menu" and n.parent.getRoleName() == "menu bar",
                         skip_menus=False)
        self.assertEqual([menu.name for menu in menus], list(MENUS))
        for menu in menus:
            with self.subTest(menu=menu.name):
                items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
                self.assertEqual([item.name for item in items if item.name], MENUS[menu.name])
        for tab in ["Breath", "Bite", "Nod", "Tilt"]:
            with self.subTest(page=tab):
                self.assertEqual([slider.name for slider in program.sliders(tab)], slider_names(tab, SLIDERS, "bis"))
                self.assertEqual([combo.name for combo in program.combos(tab)], COMBOS)
        self.assertEqual(program.combo_texts("Breath")[1:], ["Control Change", "2    [Blaswandler]"])
        buttons = {button.name for button in find_all(frame, by_role("push button"))}
        for name in ["Dauerhaft speichern", "Preset speichern", "Preset laden", "Empfindlichkeit zurücksetzen",
                     "Kalibrieren"]:
            self.assertIn(name, buttons)
        self.assertEqual([bar.name for bar in find_all(frame, by_role("status bar"))], [CONNECTED])
        self.assertIn("Willkommen bei Aerolune Version 5.2", program.log_lines())
        plot = find_all(frame, lambda n: n.name == "Empfindlichkeit" and n.getRoleName() != "label")
        self.assertEqual(len(plot), 1)
        self.assertIn("Kennlinien von Breath, Bite, Nod und Tilt", plot[0].description)

    def test_the_toolkits_file_chooser_speaks_german_too(self):
        program = self.start_german()
        # Through the German menu's keys (Alt+D, L), not an AT-SPI action: a
        # modal dialog opened from an action would run its loop inside the
        # accessibility call.
        window = wait_until(lambda: x_windows(program.process.pid), 10, "the main window on the X display")[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "alt+d"], check=True, timeout=10)
        wait_until(lambda: find_all(program.frame(), lambda n: n.getRoleName() == "menu item" and
                                    n.name == "Preset laden" and n.getState().contains(pyatspi.STATE_SHOWING),
                                    skip_menus=False), 10, "the Datei menu to open")
        subprocess.run(["xdotool", "key", "l"], check=True, timeout=10)
        chooser = program.window(lambda w: w.name == "Presets laden", 10, "the file chooser")
        buttons = wait_until(lambda: {b.name for b in find_all(chooser, by_role("push button"))} or None, 10,
                             "the file chooser's buttons")
        self.assertIn("Abbrechen", buttons, "GTK's own texts are not German: the program did not set its locale")
        self.assertNotIn("Cancel", buttons)
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=10)
        wait_until(lambda: all(name != "Presets laden" for _, name in windows_of(program.process.pid)), 10,
                   "the file chooser to close")

if __name__ == "__main__":
    unittest.main()
