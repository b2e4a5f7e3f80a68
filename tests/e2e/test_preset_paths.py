"""Preset names as the user gives them: relative to the folder the copy was
started in, not valid text, or naming something that is not a file; and one
copy per user whether or not XDG_RUNTIME_DIR is set."""

import os
import shutil
import unittest

from hlv_e2e import (HANDED_OFF, TITLE, EndToEndTest, hand_off_socket, program_environment, run_to_end,
                     shown_values, wait_until, x_window_name, x_windows)

NOBODY = 65534
AS_NOBODY = ("setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups")


def bite(sliders):
    """A preset that differs from the defaults in the Bite page only."""
    return {1: (2, 74, 9, 0, *sliders)}


A_SLIDERS = [10, 20, 30, 40, 50, 60, 70, 80]
B_SLIDERS = [200, 190, 180, 170, 160, 150, 140, 130]


class PresetPathTest(EndToEndTest):
    def preset_at(self, path, sliders):
        """A preset written by the program's own writer, then moved to path
        (str or bytes)."""
        os.rename(self.write_preset("scratch", bite(sliders)), path)
        return path

    def test_a_relative_path_is_taken_from_the_folder_the_copy_was_started_in(self):
        folders = [os.path.join(self.folder, name) for name in ("A", "B")]
        for folder, sliders in zip(folders, (A_SLIDERS, B_SLIDERS)):
            os.mkdir(folder)
            self.preset_at(os.path.join(folder, "rel.hlv"), sliders)
        first = self.start_program(args=["rel.hlv"], cwd=folders[0])
        wait_until(lambda: first.slider_values("Bite") == shown_values(A_SLIDERS), 10, "A's preset")

        status = run_to_end(self.folder, first.env, ["rel.hlv"], cwd=folders[1])
        self.assertEqual(status, (HANDED_OFF, []))
        wait_until(lambda: first.slider_values("Bite") == shown_values(B_SLIDERS), 5, "B's preset in the running copy")

        # A name that leads nowhere is said to be not found, with the folder it was looked for in.
        status = run_to_end(self.folder, first.env, ["gone.hlv"], cwd=folders[1])
        self.assertEqual(status, (HANDED_OFF, []))
        gone = os.path.join(folders[1], "gone.hlv")
        first.wait_for_lines(['Cannot load preset file "%s": No such file or directory' % gone,
                              "Error: corrupt or invalid preset file"])
        self.assertEqual(first.slider_values("Bite"), shown_values(B_SLIDERS))

    def test_a_name_that_is_not_utf8_opens_from_the_command_line_and_through_the_hand_off(self):
        env = program_environment(self.folder)
        env.update(LC_ALL="C.UTF-8")
        folder = os.fsencode(self.folder)
        latin1 = self.preset_at(os.path.join(folder, "caf\u00e9.hlv".encode("latin-1")), A_SLIDERS)
        first = self.start_program(args=[latin1], env=env)
        wait_until(lambda: first.slider_values("Bite") == shown_values(A_SLIDERS), 10, "the preset named in Latin-1")
        self.assertTrue(first.title().startswith(TITLE + " - caf"), first.title())

        other = self.preset_at(os.path.join(folder, "cr\u00e8me.hlv".encode("latin-1")), B_SLIDERS)
        self.assertEqual(run_to_end(self.folder, env, [other]), (HANDED_OFF, []))
        wait_until(lambda: first.slider_values("Bite") == shown_values(B_SLIDERS), 5, "the handed-over preset")

    def test_a_fifo_is_refused_at_once_and_the_window_keeps_polling(self):
        emulator = self.start_emulator()
        fifo = os.path.join(self.folder, "waiting.hlv")
        os.mkfifo(fifo)
        program = self.start_program(emulator, args=[fifo])
        program.wait_for_lines(['Cannot load preset file "%s": not a regular file' % fifo,
                                "Error: corrupt or invalid preset file"], 15)

        def polls():
            return sum(1 for request in emulator.requests() if request[1] == 0x00)
        seen = polls()
        wait_until(lambda: polls() > seen + 2, 5, "polls after the refused FIFO")
        self.assertEqual(program.title(), TITLE)


class OneCopyPerUserTest(EndToEndTest):
    @unittest.skipUnless(os.geteuid() == 0, "needs root to make another user's runtime folder")
    def test_starts_with_and_without_xdg_runtime_dir_share_one_copy(self):
        # As another user, whose system runtime folder this test may make.
        runtime = "/run/user/%d" % NOBODY
        made = not os.path.exists(runtime)
        if made:
            os.makedirs(runtime, 0o700)
            os.chown(runtime, NOBODY, NOBODY)
            self.addCleanup(shutil.rmtree, runtime, True)
        os.chmod(self.folder, 0o711)
        with_variable = program_environment(os.path.join(self.folder, "nobody"), runtime=runtime)
        os.chown(with_variable["HOME"], NOBODY, NOBODY)
        # The other user cannot reach this user's accessibility bus.
        with_variable.update(NO_AT_BRIDGE="1")
        for name in ("GTK_MODULES", "DBUS_SESSION_BUS_ADDRESS"):
            with_variable.pop(name, None)
        without_variable = dict(with_variable)
        del without_variable["XDG_RUNTIME_DIR"]

        orders = [("with first", with_variable, without_variable), ("without first", without_variable, with_variable)]
        for index, (order, first_env, second_env) in enumerate(orders):
            with self.subTest(order):
                first = self.start_program(env=first_env, name="first%d" % index, prefix=AS_NOBODY)
                window = wait_until(lambda: x_windows(first.process.pid), 10, "the first copy's window")[0]
                self.assertTrue(os.path.exists(hand_off_socket(with_variable)))
                preset = self.write_preset("Shared%d" % index)
                os.chmod(preset, 0o644)
                status, _ = run_to_end(self.folder, second_env, [preset], name="second%d" % index, prefix=AS_NOBODY)
                self.assertEqual(status, HANDED_OFF)
                wait_until(lambda: x_window_name(window) == TITLE + " - Shared%d" % index, 5, "the hand-off")
                self.assertFalse(os.path.exists(os.path.join(with_variable["XDG_CACHE_HOME"], "HLVMidiBreathCtrl")))
                first.stop()


if __name__ == "__main__":
    unittest.main()
