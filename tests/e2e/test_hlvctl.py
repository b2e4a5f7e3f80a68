"""hlvctl, the command line beside the window, against the emulator: what it
lists and shows, presets saved from one controller and loaded into another,
settings made permanent, files that send nothing, and one talker per
controller while the window runs."""

import json
import os
import re
import subprocess
import unittest

import test_presets
from hlv_e2e import (BUILD, TITLE, Emulator, EndToEndTest, curve_table, program_environment, shown_value, shown_values,
                     wait_until, writes)

HLVCTL = os.path.join(BUILD, "hlvctl")
CONNECTED = "Halvane Breath Controller connected"
HOLDS = "hlvctl: HLVMidiBreathCtrl is running and holds the controller"
LEGACY_NOTE = "legacy firmware, too old for this program: use version 4.x of the software"


def slot_settings(dump):
    """What a controller holds for its slots, from `ctl dump`."""
    return {key: value for key, value in dump.items() if re.match(r"device0\.slot\d\.", key)}


def curve_table_of(dump, slot):
    """The 33 table points the controller should hold for its slot's curve."""
    keys = ("bending", "symmetry", "sensor_min", "sensor_max", "midi_min", "midi_max")
    table = curve_table(*[int(dump["device0.slot%d.%s" % (slot, key)]) for key in keys])
    return [table[4 * k] for k in range(32)] + [table[127]]


class HlvctlTest(EndToEndTest):
    def emulator_in(self, name, *options):
        """An emulator of its own folder, for tests that need several."""
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        emulator = Emulator(folder, *options)
        self.started.append(emulator)
        return emulator

    def hlvctl(self, *args, emulator=None, env=None):
        """Runs hlvctl to its end: (exit status, stdout, stderr)."""
        env = env or program_environment(self.folder, emulator)
        result = subprocess.run([HLVCTL, *map(str, args)], env=env, capture_output=True, text=True, timeout=120)
        return result.returncode, result.stdout, result.stderr

    def preset(self, name="Stage Left"):
        return self.write_preset(name, test_presets.PRESET)

    def test_list_shows_each_controller_with_the_number_that_picks_it(self):
        cases = [
            ("none", ("--unplugged",), 1, "", "hlvctl: no controller found\n"),
            ("one", (), 0, "0  Halvane Breath Controller  (product id 0x0016, release 0x0500)\n", ""),
            ("one with a serial number", ("--serial", "HB-1001"), 0,
             "0  Halvane Breath Controller  (product id 0x0016, release 0x0500, serial HB-1001)\n", ""),
            ("two and a legacy one",
             ("--device", "--product-id", "24", "--product", "Second",
              "--device", "--product-id", "21", "--release", "0x0410", "--product", "Old"), 0,
             "-  Old  (product id 0x0015, release 0x0410)  " + LEGACY_NOTE + "\n"
             "0  Halvane Breath Controller  (product id 0x0016, release 0x0500)\n"
             "1  Second  (product id 0x0018, release 0x0500)\n", ""),
            ("a legacy one only", ("--product-id", "23", "--release", "0x0400", "--product", "Old"), 1,
             "-  Old  (product id 0x0017, release 0x0400)  " + LEGACY_NOTE + "\n",
             "hlvctl: no controller with firmware this program can talk to\n"),
        ]
        for index, (what, options, status, out, err) in enumerate(cases):
            with self.subTest(what):
                emulator = self.emulator_in("list%d" % index, *options)
                self.assertEqual(self.hlvctl("list", emulator=emulator), (status, out, err))

        # --device follows the list's numbers.
        emulator = self.emulator_in("pick", "--device", "--product-id", "24", "--product", "Second")
        status, out, _ = self.hlvctl("show", "--device", "1", emulator=emulator)
        self.assertEqual((status, out.splitlines()[0]), (0, "Second"))
        self.assertEqual(self.hlvctl("show", emulator=emulator)[0], 2)

    def test_show_and_show_json_tell_what_the_controller_holds(self):
        emulator = self.emulator_in("show", "--slots", "0,2", "--names", "Blow,Bite,Lip,Tilt")
        self.assertEqual(self.hlvctl("load", self.preset(), emulator=emulator)[0], 0)

        status, out, err = self.hlvctl("show", emulator=emulator)
        self.assertEqual((status, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[:2], ["Halvane Breath Controller", "Slot 0: Blow"])
        self.assertEqual([line for line in lines if line.startswith("Slot")], ["Slot 0: Blow", "Slot 2: Lip"])
        # Slot 0: channel 4, CC 7, Control Change, sliders 200 90 10 240 5 250 12 34,
        # on the window's scales.
        self.assertEqual(lines[2:13], [
            "  Bending        73", "  Symmetry       35%", "  Sensor Min     5", "  Sensor Max     120",
            "  MIDI Min       2", "  MIDI Max       125", "  Attack Filter  5%", "  Decay Filter   13%",
            "  MIDI Channel   Channel 4", "  MIDI Message   Control Change", "  MIDI CC        7 [Channel Volume]"])

        status, out, err = self.hlvctl("show", "--json", emulator=emulator)
        self.assertEqual((status, err), (0, ""))
        document = json.loads(out)
        dump = emulator.dump()
        self.assertEqual(document["format"], "HLVMidiBreathCtrl preset")
        for slot in (0, 2):
            entry = document["slots"][slot]
            key = "device0.slot%d." % slot
            self.assertEqual(entry["sensor name"], dump[key + "name"])
            self.assertEqual(entry["Bending"], shown_value(0, int(dump[key + "bending"])))
            self.assertEqual(entry["Decay Filter"], shown_value(7, int(dump[key + "decay_filter"])))
            self.assertEqual(entry["MIDI CC"]["number"], int(dump[key + "midi_cc"]))
            self.assertEqual(entry["MIDI Message"]["number"], int(dump[key + "midi_message"]))
            self.assertEqual(entry["device option"], int(dump[key + "device_option"]))
        self.assertEqual(document["slots"][0]["MIDI Channel"], 4)
        # What the window's scales cannot give back exactly is kept as the controller holds it.
        self.assertEqual(document["slots"][0]["controller values"],
                         {"Symmetry": 90, "MIDI Min": 5, "Attack Filter": 12, "Decay Filter": 34})
        self.assertEqual(document["slots"][1]["sensor name"], "")

    def test_a_saved_preset_loaded_into_a_second_controller_gives_the_same_dump(self):
        first = self.emulator_in("first")
        self.assertEqual(self.hlvctl("load", self.preset(), emulator=first)[0], 0)
        for kind in ("json", "hlv"):
            with self.subTest(kind):
                backup = os.path.join(self.folder, "backup." + kind)
                self.assertEqual(self.hlvctl("save", backup, emulator=first),
                                 (0, "Preset backup saved from Halvane Breath Controller\n", ""))
                second = self.emulator_in("second-" + kind)
                self.assertNotEqual(slot_settings(second.dump()), slot_settings(first.dump()))
                self.assertEqual(self.hlvctl("load", backup, emulator=second),
                                 (0, "Preset backup loaded into Halvane Breath Controller\n", ""))
                self.assertEqual(slot_settings(second.dump()), slot_settings(first.dump()))

    def test_presets_go_through_standard_input_and_output(self):
        first = self.emulator_in("first")
        self.assertEqual(self.hlvctl("load", self.preset(), emulator=first)[0], 0)
        status, printed, err = self.hlvctl("save", "-", emulator=first)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(json.loads(printed)["format"], "HLVMidiBreathCtrl preset")
        with open(self.preset(), "rb") as enciphered:
            kinds = (("readable", printed.encode()), ("enciphered", enciphered.read()))
        for kind, data in kinds:
            with self.subTest(kind):
                second = self.emulator_in("second-" + kind)
                result = subprocess.run([HLVCTL, "load", "-"], input=data, capture_output=True, timeout=120,
                                        env=program_environment(self.folder, second))
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, b"Preset from standard input loaded into Halvane Breath Controller\n", b""))
                self.assertEqual(slot_settings(second.dump()), slot_settings(first.dump()))

    def test_the_upload_is_the_windows_and_permanent_settings_survive_a_power_cycle(self):
        emulator = self.start_emulator()
        # The same file and the same requests as the window's command-line
        # preset test expects of the window.
        self.assertEqual(self.hlvctl("load", self.preset(), "--permanent", emulator=emulator),
                         (0, "Preset Stage Left loaded into Halvane Breath Controller and made permanent\n", ""))
        requests = emulator.requests()
        self.assertEqual(writes(requests), test_presets.expected_upload(test_presets.PRESET))
        self.assertEqual(requests[-1][1], 0x50, "make permanent comes last")
        loaded = slot_settings(emulator.dump())

        # Not made permanent: lost in the power cycle.
        other = self.write_preset("Other", {0: (9, 9, 9, 1, 1, 2, 3, 4, 5, 6, 7, 8)})
        self.assertEqual(self.hlvctl("load", other, emulator=emulator)[0], 0)
        self.assertNotEqual(slot_settings(emulator.dump()), loaded)
        emulator.ctl("unplug")
        emulator.ctl("plug")
        self.assertEqual(slot_settings(emulator.dump()), loaded)

    def test_a_file_with_any_problem_sends_nothing(self):
        emulator = self.start_emulator()
        good = os.path.join(self.folder, "good.json")
        self.assertEqual(self.hlvctl("convert", self.preset(), good, emulator=emulator)[0], 0)
        with open(good) as text:
            document = json.load(text)
        document["slots"][3]["Bending"] = 300
        bad = os.path.join(self.folder, "bad.json")
        with open(bad, "w") as text:
            json.dump(document, text)

        for args in (("load", bad), ("load", bad, "--permanent")):
            with self.subTest(args):
                self.assertEqual(self.hlvctl(*args, emulator=emulator),
                                 (1, "", "hlvctl: %s: slot 3: \"Bending\" is 300, not in -127..127\n" % bad))
        self.assertEqual(emulator.exchanges(), [])
        # The same controller takes the good file: the test above was not vacuous.
        self.assertEqual(self.hlvctl("load", good, emulator=emulator)[0], 0)
        self.assertEqual(writes(emulator.requests()), test_presets.expected_upload(test_presets.PRESET))

    def test_while_the_window_runs_only_the_window_talks_to_the_controller(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        before = len(emulator.exchanges())
        readable = os.path.join(self.folder, "Evening.json")
        self.assertEqual(self.hlvctl("convert", self.preset(), readable)[0], 0)

        status, out, err = self.hlvctl("load", readable, env=program.env)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "Preset Evening handed to the HLVMidiBreathCtrl window, which holds the controller "
                              "and uploads it\n")
        wait_until(lambda: program.title() == TITLE + " - Evening", 10, "the window to load the preset")
        expected = test_presets.expected_upload(test_presets.PRESET)
        wait_until(lambda: len(writes(emulator.requests(before))) >= len(expected), 10, "the window's upload")
        self.assertEqual(writes(emulator.requests(before)), expected)

        for args in (("show",), ("save", os.path.join(self.folder, "x.json"))):
            with self.subTest(args):
                self.assertEqual(self.hlvctl(*args, env=program.env),
                                 (1, "", HOLDS + "; close its window first\n"))
        status, _, err = self.hlvctl("load", readable, "--permanent", env=program.env)
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith(HOLDS + ": load the preset without --permanent"), err)
        self.assertEqual(self.hlvctl("list", env=program.env)[0], 0)

        # One talker: the window opened the controller once, and nothing but
        # the window's polls and its one upload followed its connection.
        with open(os.path.join(self.folder, "emulator.log")) as log:
            self.assertEqual(log.read().count("device 0 opened"), 1)
        self.assertEqual({request[1] for request in emulator.requests(before)} - {0x00}, set(r[1] for r in expected))
        self.assertEqual(len(writes(emulator.requests(before))), len(expected))

    def test_set_and_shape_change_one_sensor_and_its_curve_table(self):
        emulator = self.start_emulator()
        env = program_environment(self.folder, emulator)
        names = {s: emulator.dump()["device0.slot%d.name" % s] for s in range(4)}
        # Bending on the window's scale: -87 is the controller's 40.
        status, out, err = self.hlvctl("set", names[0], "bending", -87, env=env)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "%s Bending -87 sent to Halvane Breath Controller\n" % names[0])
        dump = emulator.dump()
        self.assertEqual(dump["device0.slot0.bending"], "40")
        self.assertEqual(dump["device0.slot0.table"].split(), [str(v) for v in curve_table_of(dump, 0)])

        # A MIDI assignment another sensor sends is refused and sends nothing.
        cc0 = dump["device0.slot0.midi_cc"]
        before = len(writes(emulator.requests()))
        status, _, err = self.hlvctl("set", 1, "cc", cc0, env=env)
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith("hlvctl: Failed changing MIDI CC for %s sensor." % names[1]), err)
        self.assertEqual(len(writes(emulator.requests())), before)

        status, out, err = self.hlvctl("shape", 2, "capped OUTPUT", "--permanent", env=env)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "%s shape Capped output sent to Halvane Breath Controller and made permanent\n"
                         % names[2])
        self.assertEqual(emulator.dump()["device0.slot2.midi_max"], "190")

        # A shape of the user's own, as the window saves it.
        shapes = os.path.join(env["XDG_CONFIG_HOME"], "HLVMidiBreathCtrl", "shapes")
        os.makedirs(shapes)
        with open(os.path.join(shapes, "Tenor.shape"), "w") as file:
            file.write("HLVMidiBreathCtrl sensor settings\nBending: 60\nSymmetry: 200\nSensor Min: 10\n"
                       "Sensor Max: 230\nMIDI Min: 4\nMIDI Max: 250\nAttack Filter: 3\nDecay Filter: 5\n")
        status, out, _ = self.hlvctl("shapes", env=env)
        self.assertEqual(status, 0)
        self.assertIn("Tenor          60 200 10 230 4 250 3 5  yours, in " + shapes + "\n", out)
        self.assertIn("Soft           90 254 0 128 0 254 - -  built-in\n", out)
        self.assertEqual(self.hlvctl("shape", names[3], "tenor", env=env)[0], 0)
        dump = emulator.dump()
        self.assertEqual([dump["device0.slot3." + key] for key in ("bending", "symmetry", "sensor_min", "sensor_max",
                                                                   "midi_min", "midi_max", "attack_filter",
                                                                   "decay_filter")],
                         ["60", "200", "10", "230", "4", "250", "3", "5"])

    def test_while_the_window_runs_set_and_shape_are_handed_to_it(self):
        emulator = self.start_emulator()
        program = self.start_program(emulator)
        program.wait_for_log(CONNECTED)
        name = program.tabs()[0]
        status, out, err = self.hlvctl("set", name, "bending", -87, env=program.env)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "Bending -87 for %s handed to the HLVMidiBreathCtrl window, which holds the controller "
                              "and uploads it\n" % name)
        wait_until(lambda: emulator.dump().get("device0.slot0.bending") == "40", 10, "the window's upload")
        self.assertEqual(program.slider_values(name)[0], shown_value(0, 40))
        program.wait_for_log("hlvctl set Bending of %s to -87" % name)

        self.assertEqual(self.hlvctl("shape", name, "Soft", env=program.env)[0], 0)
        wait_until(lambda: emulator.dump().get("device0.slot0.sensor_max") == "128", 10, "the shape's upload")
        self.assertEqual(program.slider_values(name)[:6], shown_values([90, 254, 0, 128, 0, 254]))

        status, _, err = self.hlvctl("set", name, "bending", 50, "--permanent", env=program.env)
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith(HOLDS + ": run it without --permanent"), err)

    def test_a_load_that_fails_puts_back_what_the_controller_held(self):
        """Faults that outlast the three attempts on slot 1's MIDI group, curve
        or table: the controller ends up holding what it held at the start, or
        hlvctl says that it may not and unplugging brings the stored setup
        back."""
        emulator = self.start_emulator()
        stored = self.write_preset("Stored", {
            0: (1, 20, 9, 0, 10, 20, 30, 200, 40, 210, 3, 4),
            1: (2, 21, 9, 1, 50, 60, 70, 220, 80, 230, 5, 6),
            2: (5, 22, 9, 0, 90, 100, 5, 180, 10, 240, 7, 8),
            3: (6, 23, 9, 2, 110, 120, 15, 190, 20, 250, 9, 10)})
        self.assertEqual(self.hlvctl("load", stored, "--permanent", emulator=emulator)[0], 0)
        held = slot_settings(emulator.dump())
        preset = self.preset()
        self.assertEqual(self.hlvctl("load", preset, emulator=emulator)[0], 0)
        self.assertNotEqual(slot_settings(emulator.dump()), held)
        # Each slot differs, so a controller left half old, half new shows.
        whole = slot_settings(emulator.dump())
        for slot in range(4):
            prefix = "device0.slot%d." % slot
            self.assertNotEqual({k: v for k, v in whole.items() if k.startswith(prefix)},
                                {k: v for k, v in held.items() if k.startswith(prefix)})
        emulator.ctl("unplug")
        emulator.ctl("plug")
        self.assertEqual(slot_settings(emulator.dump()), held)

        start = "hlvctl: Halvane Breath Controller: error communicating with controller: "
        put_back = r" \(after 3 tries\); the settings it held before were put back\n"
        cases = [("write-error", "0x21"), ("timeout", "0x21"), ("write-error", "0x25"), ("late", "0x25"),
                 ("write-error", "0x41"), ("short", "0x41")]
        for kind, command in cases:
            with self.subTest(kind=kind, command=command):
                emulator.ctl("fault", kind, 3, "on", command)
                status, out, err = self.hlvctl("load", preset, "--permanent", emulator=emulator)
                self.assertEqual((status, out), (1, ""))
                self.assertRegex(err, "^" + re.escape(start) + ".+" + put_back + "$")
                self.assertEqual(emulator.dump()["faults_pending"], "0", "all three attempts were hit")
                self.assertEqual(slot_settings(emulator.dump()), held)
                # Not made permanent either.
                self.assertNotIn(0x50, [request[1] for request in emulator.requests()[-40:]])

        # A fault that outlasts the putting back too.
        emulator.ctl("fault", "write-error", 4, "on", "0x25")
        status, out, err = self.hlvctl("load", preset, emulator=emulator)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, start + "Input/output error (after 3 tries), and putting back the settings it held "
                         "before failed too (Input/output error) at the same step: the controller may hold part "
                         "of the preset; unplugging it restores its stored setup\n")
        emulator.ctl("unplug")
        emulator.ctl("plug")
        self.assertEqual(slot_settings(emulator.dump()), held)

    def test_exit_statuses(self):
        emulator = self.start_emulator()
        cases = [
            (("--help",), 0), (("load", "--help"), 0), (("list",), 0),
            ((), 2), (("show", "--bogus"), 2), (("convert", "one.hlv"), 2),
            (("load", os.path.join(self.folder, "missing.json")), 1),
        ]
        for args, status in cases:
            with self.subTest(args):
                result = self.hlvctl(*args, emulator=emulator)
                self.assertEqual(result[0], status, result)
                if status == 1:
                    self.assertEqual(result[2].count("\n"), 1, result)


if __name__ == "__main__":
    unittest.main()
