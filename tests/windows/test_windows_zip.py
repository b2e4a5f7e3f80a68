"""The Windows zip: the installer's files, the user guide in its own folder
beside the program, with every picture its page shows."""
import os
import re
import unittest
import zipfile

ZIP = os.environ["HLV_ZIP"]

PROGRAM_FILES = ["HLVMidiBreathCtrl.exe", "LICENSE.txt", "README-Windows.txt", "THIRD-PARTY-NOTICES.txt",
                 "hlvctl.exe"]
GUIDE_FILES = ["guide/capped-output.png", "guide/index.html", "guide/late-start.png", "guide/soft.png"]


class WindowsZip(unittest.TestCase):
    def test_holds_the_program_and_its_guide(self):
        with zipfile.ZipFile(ZIP) as archive:
            files = sorted(name for name in archive.namelist() if not name.endswith("/"))
            self.assertEqual(files, sorted(PROGRAM_FILES + GUIDE_FILES))
            page = archive.read("guide/index.html").decode("utf-8")
            shown = sorted("guide/" + src for src in re.findall(r'<img src="([^"]+)"', page))
            self.assertEqual(shown, sorted(name for name in GUIDE_FILES if name.endswith(".png")))
            for picture in shown:
                self.assertEqual(archive.read(picture)[:8], b"\x89PNG\r\n\x1a\n", picture)


if __name__ == "__main__":
    unittest.main()
