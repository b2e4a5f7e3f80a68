"""The real installer under wine, as a user or an administrator's script would
run it: silently installed, the program started from where it went, a .hlv
preset opened through the file association (the running copy takes it), then
uninstalled silently while the program runs. The uninstaller closes the
program and leaves the prefix's files and registry as they were before the
install, but for the temporary folders (NSIS's uninstaller runs from a copy
there that Windows deletes at the next start).
"""
import os
import shutil
import subprocess
import tempfile
import unittest

from wine_test_support import wait_until

WINE_RUN = os.environ["HLV_WINE_RUN"]
PREFIX = os.environ["HLV_WINE_PREFIX"]
INSTALLER = os.environ["HLV_INSTALLER"]
PRESET_WRITER = os.environ["HLV_PRESET_WRITER"]
VERSION = os.environ["HLV_VERSION"]

PRODUCT = "Halvane MIDI Breath Controller"
INSTALL_DIR = "C:\\Program Files\\" + PRODUCT
# What the program remembers for its user (the last preset's name): earlier
# tests in this prefix leave it, and the uninstaller clears it.
USER_KEY = "HKCU\\Software\\HLVMidiBreathCtrl"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HLVMidiBreathCtrl"
INSTALLED_FILES = ["HLVMidiBreathCtrl.exe", "LICENSE.txt", "README-Windows.txt", "THIRD-PARTY-NOTICES.txt",
                   "Uninstall.exe", "hlvctl.exe", "guide\\index.html", "guide\\soft.png", "guide\\late-start.png",
                   "guide\\capped-output.png"]
REGISTRY_ROOTS = ["HKLM\\Software", "HKCU\\Software"]
# What wine itself keeps and changes as programs come and go.
WINE_OWN_KEYS = "[HKEY_CURRENT_USER\\Software\\Wine\\"


def wine(*args, timeout=120):
    return subprocess.run([WINE_RUN, "--prefix=" + PREFIX, *args], capture_output=True, text=True,
                          timeout=timeout, errors="replace")


def unix_path(windows_path):
    return os.path.join(PREFIX, "drive_c", windows_path[3:].replace("\\", "/"))


def registry_values(key, view):
    """The values of a key in one registry view, or None when it is not there."""
    result = wine("reg", "query", key, "/reg:%d" % view)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def files_of_prefix():
    """Every file and folder of drive C, but for the temporary folders."""
    drive = os.path.join(PREFIX, "drive_c")
    found = set()
    for folder, subfolders, files in os.walk(drive):
        relative = os.path.relpath(folder, drive)
        subfolders[:] = [name for name in subfolders if name.lower() not in ("temp", "tmp")]
        found.update(os.path.join(relative, name) for name in subfolders + files)
    return found


def registry_of_prefix(folder, name):
    """The registry keys and values under REGISTRY_ROOTS, in both views, each
    value with its key; wine's own volatile settings left out."""
    entries = set()
    for index, root in enumerate(REGISTRY_ROOTS):
        for view in (32, 64):
            exported = os.path.join(folder, "%s-%d-%d.reg" % (name, index, view))
            result = wine("reg", "export", root, "Z:" + exported.replace("/", "\\"), "/y", "/reg:%d" % view)
            if result.returncode != 0:
                raise AssertionError("reg export %s: %s" % (root, result.stderr))
            key = ""
            with open(exported, encoding="utf-16") as text:
                for line in text:
                    line = line.rstrip()
                    if line.startswith("["):
                        key = line
                    if line and not key.startswith(WINE_OWN_KEYS):
                        entries.add("%d %s %s" % (view, key, line))
    return entries


def window_titles():
    with open(PREFIX + ".session/display") as display:
        env = dict(os.environ, DISPLAY=display.read().strip())
    result = subprocess.run(["xdotool", "search", "--name", PRODUCT, "getwindowname", "%@"],
                            capture_output=True, text=True, env=env)
    return result.stdout.splitlines()


class Installer(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hlv-installer-")
        self.program = None
        # The prefix as a user's who never ran the program, whatever the
        # tests before this one remembered there.
        wine("reg", "delete", USER_KEY, "/f")

    def tearDown(self):
        if self.program and self.program.poll() is None:
            wine("taskkill", "/F", "/IM", "HLVMidiBreathCtrl.exe")
            self.program.wait(30)
        if os.path.exists(unix_path(INSTALL_DIR + "\\Uninstall.exe")):
            wine(INSTALL_DIR + "\\Uninstall.exe", "/S", "_?=" + INSTALL_DIR, timeout=300)
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_installs_opens_a_preset_through_the_association_and_uninstalls_without_a_trace(self):
        self.assertIsNone(registry_values(UNINSTALL_KEY, 64), "installed before the test")
        files_before = files_of_prefix()
        registry_before = registry_of_prefix(self.folder, "before")

        installed = wine(INSTALLER, "/S", timeout=300)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        for name in INSTALLED_FILES:
            self.assertTrue(os.path.isfile(unix_path(INSTALL_DIR + "\\" + name)), name)
        start_menu = unix_path("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + PRODUCT + ".lnk")
        self.assertTrue(os.path.isfile(start_menu), "no Start-menu entry")

        # The uninstall entry, in the 64-bit view only, with its size and place.
        entry = registry_values(UNINSTALL_KEY, 64)
        self.assertIsNotNone(entry, "no uninstall entry in the 64-bit view")
        self.assertIsNone(registry_values(UNINSTALL_KEY, 32), "an uninstall entry in the 32-bit view")
        self.assertEqual(entry["DisplayVersion"], VERSION)
        self.assertEqual(entry["InstallLocation"], INSTALL_DIR)
        size = sum(os.path.getsize(unix_path(INSTALL_DIR + "\\" + name)) for name in INSTALLED_FILES)
        self.assertAlmostEqual(int(entry["EstimatedSize"], 16), size / 1024, delta=len(INSTALLED_FILES) + 1)

        # Started from where it was installed: hlvctl, and the window.
        version = wine(INSTALL_DIR + "\\hlvctl.exe", "--version")
        self.assertEqual((version.returncode, version.stdout.strip()), (0, "hlvctl " + VERSION))
        self.program = subprocess.Popen([WINE_RUN, "--prefix=" + PREFIX, INSTALL_DIR + "\\HLVMidiBreathCtrl.exe"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: PRODUCT in window_titles(), 60, "the installed program's window")

        # A preset opened as Explorer opens it: through the .hlv association,
        # whose new copy hands it to the running one.
        preset = os.path.join(self.folder, "Warm.hlv")
        written = wine(PRESET_WRITER, "Z:" + preset.replace("/", "\\"), "0:5,40,0,1,100,120,10,200,5,250,30,60")
        self.assertEqual(written.returncode, 0, written.stderr)
        opened = wine("start", "/wait", "/unix", preset)
        self.assertEqual(opened.returncode, 0, opened.stderr)
        wait_until(lambda: PRODUCT + " - Warm" in window_titles(), 60, "the preset in the running window")

        # Uninstalled while the program runs: the uninstaller closes it.
        removed = wine(INSTALL_DIR + "\\Uninstall.exe", "/S")
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.program.wait(60)
        wait_until(lambda: not os.path.exists(unix_path(INSTALL_DIR)), 60, "the install folder to go")
        wait_until(lambda: registry_values(UNINSTALL_KEY, 64) is None, 60, "the uninstall entry to go")

        self.assertEqual(sorted(files_of_prefix() ^ files_before), [], "files left or removed")
        registry_after = registry_of_prefix(self.folder, "after")
        self.assertEqual(sorted(registry_after - registry_before), [], "registry entries left behind")
        self.assertEqual(sorted(registry_before - registry_after), [], "registry entries removed")


if __name__ == "__main__":
    unittest.main()
