"""The Windows program under wine against the Linux breath-emulator.

emulated/HLVMidiBreathCtrl.exe is the program with the hidapi stand-in linked
in; it reaches the emulator's loopback TCP listener. The emulator's transcript
and `ctl dump` show what the program did; the program is closed as Windows
closes a window (taskkill without /F sends WM_CLOSE).
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from wine_test_support import wait_until

WINE_RUN = os.environ["HLV_WINE_RUN"]
PREFIX = os.environ["HLV_WINE_PREFIX"]
PROGRAM = os.environ["HLV_PROGRAM"]
EMULATOR = os.environ["HLV_EMULATOR"]
PRESET_WRITER = os.environ["HLV_PRESET_WRITER"]
IPC_PROBE = os.environ["HLV_IPC_PROBE"]
MESSAGE_BOX_PROBE = os.environ["HLV_MESSAGE_BOX_PROBE"]


def wine(*args, cwd=None, env=None, timeout=120):
    return subprocess.run([WINE_RUN, "--prefix=" + PREFIX, *args], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=timeout)


def windows_user():
    return wine("cmd", "/c", "echo", "%USERNAME%").stdout.strip()


class Emulator:
    def __init__(self, folder, *options):
        self.socket = os.path.join(folder, "emulator.sock")
        self.transcript = os.path.join(folder, "transcript")
        self.log_path = os.path.join(folder, "emulator.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [EMULATOR, "serve", "--socket", self.socket, "--tcp", "0", "--transcript", self.transcript,
             "--state", os.path.join(folder, "state"), "--parent-pid", str(os.getpid()), *options],
            stdout=self.log, stderr=self.log)

        def address():
            with open(self.log_path) as log:
                found = re.search(r"on (tcp:127\.0\.0\.1:\d+)", log.read())
            return found and found.group(1)
        self.address = wait_until(address, 10, "the emulator's TCP listener")

    def ctl(self, *args):
        result = subprocess.run([EMULATOR, "ctl", "--socket", self.socket, *args],
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise AssertionError("ctl %s: %s" % (" ".join(args), result.stderr))
        return result.stdout

    def dump(self):
        return dict(line.split("=", 1) for line in self.ctl("dump").splitlines() if "=" in line)

    def requests(self):
        if not os.path.exists(self.transcript):
            return []
        with open(self.transcript) as lines:
            return [line[2:].strip() for line in lines if line.startswith("> ")]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.log.close()


class WindowsProgram(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hlv-wine-")
        self.emulator = Emulator(self.folder)
        self.env = dict(os.environ, BREATH_EMULATOR_SOCKET=self.emulator.address)
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            wine("taskkill", "/IM", "HLVMidiBreathCtrl.exe")
            try:
                self.program.wait(30)
            except subprocess.TimeoutExpired:
                wine("taskkill", "/F", "/IM", "HLVMidiBreathCtrl.exe")
                self.program.wait(30)
        self.emulator.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_program(self):
        self.program = subprocess.Popen([WINE_RUN, "--prefix=" + PREFIX, PROGRAM], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_for_request(self, text, since=0, timeout=60):
        wait_until(lambda: text in self.emulator.requests()[since:], timeout, "request " + text)

    def test_connects_takes_a_handed_off_preset_and_reconnects(self):
        self.start_program()
        # Connected: every slot identified, then polled.
        for slot in range(4):
            self.wait_for_request("00 f%d 00 00 00 00 00 00 00" % slot)
        self.wait_for_request("00 00 00 00 00 00 00 00 00")

        # A second copy started in the preset's folder with a relative name:
        # the running copy loads the file and uploads it.
        presets = os.path.join(self.folder, "presets")
        os.makedirs(presets)
        written = wine(PRESET_WRITER, "Warm.hlv", "0:5,40,0,1,100,120,10,200,5,250,30,60", cwd=presets)
        self.assertEqual(written.returncode, 0, written.stderr)
        second = wine(PROGRAM, "Warm.hlv", cwd=presets, env=self.env, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        expected = {"midi_cc": "40", "midi_channel": "5", "midi_message": "1", "device_option": "0",
                    "attack_filter": "30", "decay_filter": "60", "bending": "100", "symmetry": "120",
                    "sensor_min": "10", "sensor_max": "200", "midi_min": "5", "midi_max": "250"}

        def uploaded():
            dump = self.emulator.dump()
            return all(dump["device0.slot0." + key] == value for key, value in expected.items())
        wait_until(uploaded, 30, "the preset's upload")
        self.assertIn("00 20 28 05 01 00 1e 3c 00", self.emulator.requests())
        self.assertIn("00 24 64 78 0a c8 05 fa 00", self.emulator.requests())

        # Unplugged and plugged in again: the program finds it and asks afresh.
        # The unplug ends the program's handle at once; whenever the program
        # next uses it, it has to find the controller again.
        before = len(self.emulator.requests())
        self.emulator.ctl("unplug")
        self.emulator.ctl("plug")
        self.wait_for_request("00 f0 00 00 00 00 00 00 00", since=before)
        self.wait_for_request("00 00 00 00 00 00 00 00 00", since=before)
        self.assertIsNone(self.program.poll(), "the program still runs")

    def test_speaks_the_users_language(self):
        # Two controllers: the program asks which one, in a dialog whose title
        # the catalogue gives. Wine gives the program the Unix locale as the
        # user's display language.
        self.emulator.stop()
        two = os.path.join(self.folder, "two")
        os.makedirs(two)
        self.emulator = Emulator(two, "--device", "--product-id", "21", "--product", "Second Controller")
        self.env = dict(os.environ, BREATH_EMULATOR_SOCKET=self.emulator.address, LANG="de_DE.UTF-8",
                        LC_ALL="de_DE.UTF-8")
        self.start_program()
        with open(PREFIX + ".session/display") as display:
            x_env = dict(os.environ, DISPLAY=display.read().strip())

        def titled(name):
            return subprocess.run(["xdotool", "search", "--name", "^%s$" % name], capture_output=True, text=True,
                                  env=x_env, timeout=30).stdout.split()
        wait_until(lambda: titled("Controller wählen"), 60, "the German controller choice")
        self.assertEqual(titled("Select controller"), [])
        # The choice would come back after a Cancel or a close.
        wine("taskkill", "/F", "/IM", "HLVMidiBreathCtrl.exe")
        self.program.wait(30)

    def test_a_bad_command_line_shows_the_usage_in_a_dialog_box(self):
        # The program has no console: the complaint and the usage text come
        # in one dialog box, titled with the program's name, and no window opens.
        self.program = subprocess.Popen([WINE_RUN, "--prefix=" + PREFIX, PROGRAM, "first.hlv", "second.hlv"],
                                        env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = wine(MESSAGE_BOX_PROBE, "HLVMidiBreathCtrl", "60", timeout=120)
        self.assertEqual(shown.returncode, 0, "no dialog box came")
        self.assertIn("Unexpected parameter 'second.hlv'", shown.stdout)
        self.assertIn("Usage: HLVMidiBreathCtrl [file name]", shown.stdout)
        self.assertNotEqual(self.program.wait(60), 0)
        self.assertEqual(self.emulator.requests(), [], "the program looked for a controller")

    def test_hand_off_topic_is_checked_without_regard_to_case(self):
        self.start_program()
        self.wait_for_request("00 00 00 00 00 00 00 00 00")
        service = "HLVMidiBreathCtrl-" + windows_user()
        self.assertEqual(wine(IPC_PROBE, service, "HLVMIDIBREATHCTRL", "").returncode, 0)
        self.assertEqual(wine(IPC_PROBE, service, "OtherTopic", "").returncode, 1)


if __name__ == "__main__":
    unittest.main()
