"""One copy per user: a second start hands its preset path (or nothing) to the
running copy and ends; the lock and the socket live in a folder only the user
can enter."""

import os
import pwd
import signal
import subprocess
import time
import unittest

import pyatspi

from hlv_e2e import (BUILD, HANDED_OFF, IPC_PROBE, PROGRAM, TITLE, EndToEndTest, by_role, find_all, focus_main_window,
                     hand_off_socket, main_window_id, message_text, press_button_with_keys, press_in,
                     program_environment, run_to_end, select_in_list, stacking_order, wait_until, windows_of, writes,
                     x_root_property, x_window_name, x_windows)

CONNECTED = "Halvane Breath Controller connected"
BUSY = "Sorry, the existing instance may be too busy to respond.\nPlease close any open dialogs and retry."
NOBODY = 65534
AS_NOBODY = ("setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups")


HLVCTL = os.path.join(BUILD, "hlvctl")
HLVCTL_BUSY = "hlvctl: another hlvctl command is talking to the controller; retry when it has finished"
WAITING = "HLVMidiBreathCtrl: hlvctl is talking to the controller; the window opens when it has finished"
NO_ANSWER = "Sorry, the existing instance does not answer.\nPlease retry in a moment."


def text_of(path):
    with open(path) as file:
        return file.read()


def open_about_with_keys(program):
    # Through the keyboard, not an AT-SPI action: a modal dialog opened from an
    # action runs its loop inside the accessibility call, and the program
    # answers no AT-SPI request until it closes.
    focus_main_window(program)
    about = find_all(program.frame(), by_role("menu item", "About..."), skip_menus=False)[0]
    subprocess.run(["xdotool", "key", "alt+h"], check=True, timeout=10)
    # The "a" must reach the open menu; reading a state runs no dialog loop.
    wait_until(lambda: about.getState().contains(pyatspi.STATE_SHOWING), 10, "the Help menu to open")
    subprocess.run(["xdotool", "key", "a"], check=True, timeout=10)
    return program.window(lambda w: w.getRoleName() == "alert", 10, "the About box")


def assert_busy(test, first, text=BUSY):
    """A second start with a preset gets the busy box and ends once it is
    closed. The caller checks that the first copy loaded nothing."""
    second = test.start_program(args=[test.write_preset("Unheard")], env=first.env, name="second")
    box = second.window(lambda w: w.getRoleName() == "alert", 30, "the busy message")
    test.assertEqual(message_text(box), text)
    test.assertEqual([x_window_name(w) for w in x_windows(second.process.pid)], [TITLE])
    press_in(box, "OK")
    test.assertNotEqual(second.process.wait(10), HANDED_OFF)
    with open(os.path.join(test.folder, "second.err")) as errors:
        test.assertIn(text, errors.read())


def about_box(test):
    first = test.start_program()
    first.frame()
    return first, open_about_with_keys(first)


def close_about_box(first, about):
    press_in(about, "OK")
    wait_until(lambda: [w for w in windows_of(first.process.pid) if w[0] == "alert"] == [], 5,
               "the About box to close")


def calibration_dialog(test):
    emulator = test.start_emulator()
    first = test.start_program(emulator)
    first.wait_for_log(CONNECTED)
    first.show_page("Nod")
    press_button_with_keys(first, find_all(first.page("Nod"), by_role("push button", "Calibrate"))[0])
    return first, first.dialog("Calibrate Nod")


def close_calibration_dialog(first, dialog):
    press_in(dialog, "Done")
    wait_until(lambda: not [w for w in windows_of(first.process.pid) if w[1] == "Calibrate Nod"], 5,
               "the dialog to close")


def controller_choice(test):
    emulator = test.start_emulator("--device", "--product-id", "21", "--product", "Second Controller")
    first = test.start_program(emulator)
    return first, first.dialog("Select controller")


def close_controller_choice(first, choice):
    select_in_list(choice, "2: Halvane Breath Controller (at breath-emulator:0)")
    press_in(choice, "OK")
    first.wait_for_log("Halvane Breath Controller (at breath-emulator:0) connected")


# The modal dialogs during which a hand-off is refused: how each is opened
# (it returns the first copy and the dialog) and closed.
BUSY_WHILE = {
    "about_box": (about_box, close_about_box),
    "calibration_dialog": (calibration_dialog, close_calibration_dialog),
    "controller_choice": (controller_choice, close_controller_choice),
}


class HandOffTest(EndToEndTest):
    def assert_busy_while(self, open_dialog, close_dialog):
        first, dialog = open_dialog(self)
        assert_busy(self, first)
        close_dialog(first, dialog)
        self.assertEqual(first.title(), TITLE)
        # Once the dialog is closed, hand-offs get through again. Handed-off
        # presets load in turn, so the later one loaded shows that the refused
        # one was never queued.
        self.assertEqual(run_to_end(self.folder, first.env, [self.write_preset("Later")]), (HANDED_OFF, []))
        wait_until(lambda: first.title() == TITLE + " - Later", 5, "the later preset")
        self.assertNotIn("Preset Unheard loaded", first.log_lines())

    def test_a_preset_path_is_loaded_by_the_running_copy_and_the_second_start_ends(self):
        emulator = self.start_emulator()
        first = self.start_program(emulator)
        first.wait_for_log(CONNECTED)
        before = len(emulator.exchanges())
        preset = self.write_preset("Evening", {1: (5, 74, 9, 0, 200, 90, 10, 240, 5, 250, 12, 34)})
        status, windows = run_to_end(self.folder, first.env, [preset])
        self.assertEqual((status, windows), (HANDED_OFF, []))
        wait_until(lambda: first.title() == TITLE + " - Evening", 5, "the preset's name in the title")
        self.assertIn("Preset Evening loaded", first.log_lines())
        wait_until(lambda: len(writes(emulator.requests(before))) >= 32, 5, "the upload")
        self.assertIn([0, 0x21, 74, 5, 0, 9, 12, 34, 0], writes(emulator.requests(before)))

    def test_a_start_without_a_path_raises_the_running_copy_and_one_with_a_path_does_not(self):
        self.start_background("openbox", "--sm-disable")
        wait_until(lambda: "window id" in x_root_property("_NET_SUPPORTING_WM_CHECK"), 10, "the window manager")
        first = self.start_program()
        first.frame()
        window = main_window_id(first)
        self.start_background("xmessage", "-geometry", "1600x1200+0+0", "a window on top")
        wait_until(lambda: len(stacking_order()) == 2 and stacking_order()[-1] != window, 10, "the cover on top")

        preset = self.write_preset("Covered")
        self.assertEqual(run_to_end(self.folder, first.env, [preset]), (HANDED_OFF, []))
        wait_until(lambda: first.title() == TITLE + " - Covered", 5, "the preset to load")
        # Nothing marks a raise that did not happen: the pause gives the window
        # manager time to act on one asked for while the preset loaded. A raise
        # asked for later than that would go unseen here; the start without a
        # path below shows that a raise, when asked for, does reach the top.
        time.sleep(0.3)
        self.assertNotEqual(stacking_order()[-1], window, "a preset hand-off raised the window")

        self.assertEqual(run_to_end(self.folder, first.env), (HANDED_OFF, []))
        wait_until(lambda: stacking_order()[-1] == window, 5, "the running copy to come to the front")

    def test_the_topic_is_accepted_in_any_case_and_no_other_topic(self):
        first = self.start_program()
        first.frame()
        service = hand_off_socket(first.env)
        cases = [("HLVMIDIBREATHCTRL", 0), ("hlvmidibreathctrl", 0), ("HLVMidiBreathCtrl2", 1),
                 ("Other", 1), ("", 1)]
        for index, (topic, status) in enumerate(cases):
            with self.subTest(topic=topic):
                title = first.title()
                preset = self.write_preset("Topic%d" % index)
                result = subprocess.run([IPC_PROBE, service, topic, preset], capture_output=True, timeout=15)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 0:
                    wait_until(lambda: first.title() == TITLE + " - Topic%d" % index, 5, "the preset to load")
                else:
                    # The refusal is the probe's answer: the request was handled.
                    self.assertEqual(first.title(), title)
        # A later hand-off gets through; none of the refused ones was loaded.
        result = subprocess.run([IPC_PROBE, service, "HLVMidiBreathCtrl", self.write_preset("After")],
                                capture_output=True, timeout=15)
        self.assertEqual(result.returncode, 0, result.stderr)
        wait_until(lambda: first.title() == TITLE + " - After", 5, "the later preset to load")
        loaded = [line for line in first.log_lines() if line.startswith("Preset Topic")]
        self.assertEqual(loaded, ["Preset Topic%d loaded" % i for i, (_, status) in enumerate(cases) if status == 0])


for _name, (_open, _close) in BUSY_WHILE.items():
    setattr(HandOffTest, "test_a_second_start_while_the_%s_shows_gets_the_busy_message" % _name,
            lambda self, open_dialog=_open, close_dialog=_close: self.assert_busy_while(open_dialog, close_dialog))


class CrowdTest(EndToEndTest):
    def test_twenty_second_starts_and_hlvctl_loads_at_once_all_reach_the_idle_first_copy(self):
        emulator = self.start_emulator()
        first = self.start_program(emulator)
        first.wait_for_log(CONNECTED)
        starts = [("window%02d" % i, [PROGRAM, self.write_preset("Window%02d" % i)]) for i in range(20)]
        starts += [("hlvctl%02d" % i, [HLVCTL, "load", self.write_preset("Hlvctl%02d" % i)]) for i in range(6)]
        processes = []
        for name, command in starts:
            with open(os.path.join(self.folder, name + ".err"), "w") as errors:
                processes.append(subprocess.Popen(command, env=first.env, stdout=subprocess.DEVNULL, stderr=errors))
        # One deadline for all: a copy that shows a box waits for a press.
        deadline = time.monotonic() + 90
        ended = []
        for (name, _), process in zip(starts, processes):
            try:
                ended.append((name, process.wait(max(0.1, deadline - time.monotonic()))))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                ended.append((name, "did not end"))
        problems = {name: (status, text_of(os.path.join(self.folder, name + ".err"))) for name, status in ended}
        self.assertEqual(problems, {name: (0, "") for name, _ in starts})
        presets = {"Preset %s loaded" % name.capitalize() for name, _ in starts}
        wait_until(lambda: presets <= set(first.log_lines()), 20, "every handed preset to load")


class HlvctlBesideWindowTest(EndToEndTest):
    def stopped_hlvctl_load(self, emulator, env):
        """An hlvctl load caught while it talks to the controller: stopped
        once its first request reached the emulator."""
        with open(os.path.join(self.folder, "hlvctl-first.err"), "w") as errors:
            hlvctl = subprocess.Popen([HLVCTL, "load", self.write_preset("FromHlvctl")], env=env,
                                      stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(lambda: (hlvctl.poll() is None and hlvctl.kill(), hlvctl.wait()))
        wait_until(lambda: emulator.exchanges(), 10, "hlvctl's first request")
        hlvctl.send_signal(signal.SIGSTOP)
        return hlvctl

    def test_a_window_started_while_hlvctl_talks_waits_and_opens_with_its_preset(self):
        emulator = self.start_emulator()
        env = program_environment(self.folder, emulator)
        hlvctl = self.stopped_hlvctl_load(emulator, env)
        window = self.start_program(env=env, args=[self.write_preset("Later", {0: (3, 7, 0, 0) + (100,) * 8})])
        wait_until(lambda: WAITING in text_of(os.path.join(self.folder, "program.err")), 15,
                   "the window to say that it waits for hlvctl")
        # A second hlvctl is blocked by the first one, not by the window.
        result = subprocess.run([HLVCTL, "show"], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", HLVCTL_BUSY + "\n"))

        hlvctl.send_signal(signal.SIGCONT)
        self.assertEqual(hlvctl.wait(60), 0)
        window.wait_for_log(CONNECTED, 15)
        wait_until(lambda: window.title() == TITLE + " - Later", 10, "the window's own preset")
        wait_until(lambda: [0, 0x20, 7, 3] in [r[:4] for r in writes(emulator.requests())], 10,
                   "the window's upload of its preset")
        self.assertNotIn(BUSY, text_of(os.path.join(self.folder, "program.err")))


class SideBySideTest(EndToEndTest):
    def test_copies_with_their_own_runtime_folders_run_side_by_side(self):
        envs = [program_environment(os.path.join(self.folder, name)) for name in ("a", "b")]
        copies = [self.start_program(env=env, name="copy%d" % i) for i, env in enumerate(envs)]
        for copy in copies:
            copy.frame()
        for target in (1, 0):
            preset = self.write_preset("For%d" % target)
            self.assertEqual(run_to_end(self.folder, envs[target], [preset]), (HANDED_OFF, []))
            wait_until(lambda: copies[target].title() == TITLE + " - For%d" % target, 5, "the hand-off")
        self.assertEqual([copy.title() for copy in copies], [TITLE + " - For0", TITLE + " - For1"])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to start a copy as another user")
    def test_another_user_runs_a_copy_of_its_own(self):
        os.chmod(self.folder, 0o711)
        theirs_env = program_environment(os.path.join(self.folder, "nobody"))
        for path in (theirs_env["HOME"], theirs_env["XDG_RUNTIME_DIR"]):
            os.chown(path, NOBODY, NOBODY)
        # The other user cannot reach this user's accessibility bus.
        theirs_env.update(NO_AT_BRIDGE="1")
        theirs_env.pop("GTK_MODULES", None)
        theirs_env.pop("DBUS_SESSION_BUS_ADDRESS", None)

        mine = self.start_program()
        mine.frame()
        theirs = self.start_program(env=theirs_env, name="nobody", prefix=AS_NOBODY)
        their_window = main_window_id(theirs)
        self.assertEqual(x_window_name(their_window), TITLE)
        self.assertEqual(os.stat(hand_off_socket(theirs_env)).st_uid, NOBODY)

        preset = self.write_preset("Theirs")
        os.chmod(preset, 0o644)
        status, _ = run_to_end(self.folder, theirs_env, [preset], prefix=AS_NOBODY)
        self.assertEqual(status, HANDED_OFF)
        wait_until(lambda: x_window_name(their_window) == TITLE + " - Theirs", 5, "their copy to load it")
        self.assertEqual(mine.title(), TITLE)

        self.assertEqual(run_to_end(self.folder, mine.env, [self.write_preset("Mine")]), (HANDED_OFF, []))
        wait_until(lambda: mine.title() == TITLE + " - Mine", 5, "my copy to load it")
        self.assertEqual(x_window_name(their_window), TITLE + " - Theirs")


class RuntimeFolderTest(EndToEndTest):
    def test_a_killed_copy_leaves_nothing_that_stops_the_next_start(self):
        first = self.start_program()
        first.frame()
        private = os.path.dirname(hand_off_socket(first.env))
        left = sorted(os.listdir(private))
        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        self.assertEqual(left, sorted(["ipc", "HLVMidiBreathCtrl-" + pwd.getpwuid(os.geteuid()).pw_name]))
        self.assertEqual(sorted(os.listdir(private)), left)

        following = self.start_program(env=first.env, name="following")
        following.frame()
        self.assertEqual(run_to_end(self.folder, first.env, [self.write_preset("After")]), (HANDED_OFF, []))
        wait_until(lambda: following.title() == TITLE + " - After", 5, "the hand-off to the new copy")

    def test_a_private_folder_that_others_can_enter_or_own_is_refused(self):
        def open_to_others(folder):
            os.mkdir(folder, 0o755)
            os.chmod(folder, 0o755)

        def owned_by_another_user(folder):
            os.mkdir(folder, 0o700)
            os.chown(folder, NOBODY, NOBODY)

        def link_to_a_private_folder(folder):
            target = folder + "-target"
            os.mkdir(target, 0o700)
            os.symlink(target, folder)

        cases = [open_to_others, link_to_a_private_folder]
        if os.geteuid() == 0:
            cases.append(owned_by_another_user)
        for make in cases:
            with self.subTest(make.__name__):
                env = program_environment(os.path.join(self.folder, make.__name__))
                private = os.path.dirname(hand_off_socket(env))
                make(private)
                first = self.start_program(env=env, name=make.__name__)
                first.frame()
                self.assertFalse(os.path.exists(os.path.join(os.path.realpath(private), "ipc")))
                cache = os.path.join(env["XDG_CACHE_HOME"], "HLVMidiBreathCtrl")
                self.assertFalse(os.path.exists(os.path.join(cache, "ipc")), "fell back to the cache folder")
                # Still one copy, but nothing to hand over to.
                assert_busy(self, first, NO_ANSWER)
                self.assertEqual(first.title(), TITLE)
                first.stop()

    def test_a_runtime_folder_open_to_others_falls_back_to_the_cache_folder(self):
        env = program_environment(self.folder)
        runtime = env["XDG_RUNTIME_DIR"]
        os.chmod(runtime, 0o755)
        first = self.start_program(env=env)
        first.frame()
        self.assertNotIn("HLVMidiBreathCtrl", os.listdir(runtime))
        self.assertTrue(os.path.exists(os.path.join(env["XDG_CACHE_HOME"], "HLVMidiBreathCtrl", "ipc")))
        self.assertEqual(run_to_end(self.folder, env, [self.write_preset("Cached")]), (HANDED_OFF, []))
        wait_until(lambda: first.title() == TITLE + " - Cached", 5, "the hand-off through the cache folder")


if __name__ == "__main__":
    unittest.main()
