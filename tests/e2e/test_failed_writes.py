"""Writes that fail half way: a save stopped by a file size limit or a full
disk keeps the old preset whole and leaves nothing beside it, also where the
user may write the file but not its folder; hlvctl's output that does not
reach its file is an error; and the window outlives a size limit.

The saves run as an ordinary user (nobody), for whom a closed folder is
closed, and the full disk is a small tmpfs mounted for the test: both need
root, as the CI has."""

import errno
import json
import os
import subprocess
import tempfile
import unittest

from hlv_e2e import BUILD, TITLE, EndToEndTest, program_environment

HLVCTL = os.path.join(BUILD, "hlvctl")
NOBODY = 65534
AS_NOBODY = ("setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups")
# The new preset is some 9 KB long, the old one under 2 KB: a write over the
# old file would need more room than it takes now, and more than this limit.
SIZE_LIMIT = 1024
FOLDER_CLOSED = ("the folder is read-only for you, and writing over the file in place could lose it: "
                 "choose another folder")
WRITE_ERROR = "hlvctl: error writing standard output: No space left on device\n"


def listing(folder):
    return sorted(os.listdir(folder))


def fill(folder):
    """Fills the file system of folder to its last byte."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        while True:
            os.write(fd, b"\0" * 4096)
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
    finally:
        os.close(fd)


@unittest.skipUnless(os.geteuid() == 0, "needs root to mount a small file system and to act as another user")
class FailedWriteTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        os.chmod(self.folder, 0o711)  # the other user may pass through
        self.env = program_environment(self.folder)
        self.env.update(LC_ALL="C")

    def small_disk(self):
        """A tmpfs of 256 KiB, unmounted when the test ends."""
        mount_point = tempfile.mkdtemp(prefix="hlv-small-disk-")
        self.addCleanup(os.rmdir, mount_point)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0755", "hlv-small-disk", mount_point],
                       check=True)
        self.addCleanup(subprocess.run, ["umount", mount_point], check=True)
        return mount_point

    def hlvctl(self, *args, prefix=(), env=None, **streams):
        """(exit status, stdout, stderr) of hlvctl run to its end."""
        streams.setdefault("stdout", subprocess.PIPE)
        streams.setdefault("stderr", subprocess.PIPE)
        result = subprocess.run([*prefix, HLVCTL, *map(str, args)], env=env or self.env, text=True, timeout=60,
                                **streams)
        return result.returncode, result.stdout, result.stderr

    def readable_preset(self, name, sensor_names=("Breath", "Bite", "Nod", "Tilt")):
        """A readable preset anyone may read, with the given sensor names."""
        path = os.path.join(self.folder, name + ".json")
        self.assertEqual(self.hlvctl("convert", self.write_preset(name), path)[0], 0)
        with open(path) as text:
            document = json.load(text)
        for slot, sensor in zip(document["slots"], sensor_names):
            slot["sensor name"] = sensor
        with open(path, "w") as text:
            json.dump(document, text)
        os.chmod(path, 0o644)
        return path

    def test_a_save_stopped_by_a_size_limit_or_a_full_disk_keeps_the_old_preset(self):
        with open(self.readable_preset("old"), "rb") as file:
            old_bytes = file.read()
        new = self.readable_preset("new", ["x" * 2000] * 4)
        self.assertGreater(os.path.getsize(new), 4 * 2000)

        folders = {}
        for disk, root in (("limited", self.folder), ("full", self.small_disk())):
            for kind, mode in (("open", 0o777), ("closed", 0o755)):
                folder = os.path.join(root, kind)
                os.mkdir(folder)
                os.chmod(folder, mode)
                folders[disk, kind] = folder
                # The user's own preset, in a folder that may be closed to the user.
                old = os.path.join(folder, "old.json")
                with open(old, "wb") as file:
                    file.write(old_bytes)
                os.chown(old, NOBODY, NOBODY)
        fill(folders["full", "open"])

        limit = ("prlimit", "--fsize=%d" % SIZE_LIMIT)
        cases = [
            ("size limit", folders["limited", "open"], limit, "File too large"),
            ("size limit, closed folder", folders["limited", "closed"], limit, FOLDER_CLOSED),
            ("full disk", folders["full", "open"], (), "No space left on device"),
            ("full disk, closed folder", folders["full", "closed"], (), FOLDER_CLOSED),
        ]
        for what, folder, prefix, reason in cases:
            with self.subTest(what):
                target = os.path.join(folder, "old.json")
                before = listing(folder)
                status = self.hlvctl("convert", new, target, prefix=(*prefix, *AS_NOBODY))
                with open(target, "rb") as file:
                    self.assertEqual(file.read(), old_bytes, "the old preset, whole")
                self.assertEqual(listing(folder), before, "nothing is left beside it")
                self.assertEqual(status, (1, "", "hlvctl: %s: cannot be written: %s\n" % (target, reason)))

        # Where the same user may write, the same save goes through: the
        # cases above were stopped by their limit, not by anything else.
        target = os.path.join(folders["limited", "open"], "old.json")
        self.assertEqual(self.hlvctl("convert", new, target, prefix=AS_NOBODY)[0], 0)
        with open(target, "rb") as written, open(new, "rb") as source:
            self.assertEqual(json.load(written), json.load(source))

    def test_output_that_does_not_reach_its_file_is_an_error(self):
        emulator = self.start_emulator()
        env = program_environment(self.folder, emulator)
        env.update(LC_ALL="C")
        disk = self.small_disk()
        fill(disk)
        # A preset whose number and name disagree: converting it warns on stderr.
        disagreeing = self.readable_preset("disagreeing")
        with open(disagreeing) as text:
            document = json.load(text)
        document["slots"][0]["MIDI CC"]["name"] = "Pan"
        with open(disagreeing, "w") as text:
            json.dump(document, text)

        with open("/dev/full", "w") as full, open(os.path.join(disk, "backup.json"), "w") as on_full_disk:
            cases = [
                ("help into /dev/full", ("--help",), dict(stdout=full), (1, None, WRITE_ERROR)),
                ("show --json onto a full disk", ("show", "--json"), dict(stdout=on_full_disk),
                 (1, None, WRITE_ERROR)),
                ("a warning into /dev/full", ("convert", disagreeing, os.path.join(self.folder, "x.hlv")),
                 dict(stderr=full), (1, "Preset %s converted into %s\n" % (disagreeing, os.path.join(
                     self.folder, "x.hlv")), None)),
            ]
            for what, args, streams, expected in cases:
                with self.subTest(what):
                    self.assertEqual(self.hlvctl(*args, env=env, **streams), expected)
        self.assertEqual(os.path.getsize(os.path.join(disk, "backup.json")), 0)
        # With room for it, the same backup is made: the disk, not the
        # controller, stopped it above.
        status, out, err = self.hlvctl("show", "--json", env=env)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(json.loads(out)["format"], "HLVMidiBreathCtrl preset")


class WindowUnderASizeLimitTest(EndToEndTest):
    def test_the_window_outlives_a_file_size_limit(self):
        # Loading a preset writes the window's store of the last preset's
        # name, which is longer than the limit.
        preset = self.write_preset("Good")
        program = self.start_program(args=[preset], prefix=("prlimit", "--fsize=16"))
        store = os.path.join(program.env["XDG_CONFIG_HOME"], "HLVMidiBreathCtrl.conf")
        program.wait_for_log("Could not remember the last preset in %s (File too large)" % store, 15)
        program.wait_for_log("Preset Good loaded")
        self.assertEqual(program.title(), TITLE + " - Good")
        self.assertEqual(listing(os.path.dirname(store)), [], "no temporary store is left behind")


if __name__ == "__main__":
    unittest.main()
