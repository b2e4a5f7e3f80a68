"""Drives the real HLVMidiBreathCtrl against breath-emulator.

The program runs unchanged: its hidapi calls reach the emulator through the
stand-in library put in front with LD_PRELOAD. The tests read the window the
way assistive technology does (AT-SPI): tabs, slider values, combo texts, the
message area, the status line and the title, and they press buttons and move
sliders the same way. What reached the controller comes from the emulator's
transcript and its `ctl dump`.

The helpers live in modules of their own, for any test area to use:
e2e_support (paths, waiting, the program's intervals), e2e_emulator (the
emulator and its transcript), e2e_atspi (the program and its window), e2e_x
(X windows, stacking order, pixels) and curve_oracle (the curve tables the
controller should get). This module adds the test case class and offers all
of them under its one name.

Run inside a private X display and D-Bus session (see CMakeLists.txt).
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from curve_oracle import *  # noqa: F401,F403
from e2e_atspi import *  # noqa: F401,F403
from e2e_emulator import *  # noqa: F401,F403
from e2e_support import *  # noqa: F401,F403
from e2e_x import *  # noqa: F401,F403
from e2e_atspi import Program
from e2e_emulator import Emulator
from e2e_support import PRESET_WRITER


class EndToEndTest(unittest.TestCase):
    """A private folder per test; everything started is stopped again."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hlv-e2e-")
        self.started = []

    def tearDown(self):
        for thing in reversed(self.started):
            thing.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_emulator(self, *options, state=None):
        emulator = Emulator(self.folder, *options, state=state)
        self.started.append(emulator)
        return emulator

    def start_program(self, emulator=None, args=(), env=None, name="program", prefix=(), cwd=None):
        program = Program(self.folder, emulator, args, env, name, prefix, cwd)
        self.started.append(program)
        return program

    def start_background(self, *command):
        """Any helper process (window manager, X client) stopped with the test."""
        helper = Background(self.folder, command)
        self.started.append(helper)
        return helper

    def write_preset(self, name, slots=None):
        """A preset file written by the program's own writer; slots maps a slot
        to (channel, cc, option, message, eight slider positions)."""
        path = os.path.join(self.folder, name + ".hlv")
        records = ["%d:%s" % (slot, ",".join(map(str, values))) for slot, values in (slots or {}).items()]
        subprocess.run([PRESET_WRITER, path, *records], check=True, timeout=10)
        return path


class Background:
    def __init__(self, folder, command):
        self.output = open(os.path.join(folder, os.path.basename(command[0]) + ".log"), "a")
        self.process = subprocess.Popen(list(command), stdout=self.output, stderr=self.output)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()
