"""What every end-to-end test needs: where the programs are, waiting for a
condition, ending a process, and the program's own intervals."""

import os
import re
import subprocess
import time

BUILD = os.environ.get("HLV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAM = os.path.join(BUILD, "HLVMidiBreathCtrl")
EMULATOR = os.path.join(BUILD, "breath-emulator")
STAND_IN = os.path.join(BUILD, "libbreath-hidapi.so")
PRESET_WRITER = os.environ.get("HLV_PRESET_WRITER", os.path.join(BUILD, "tests", "e2e", "write_test_preset"))
IPC_PROBE = os.environ.get("HLV_IPC_PROBE", os.path.join(BUILD, "tests", "e2e", "ipc_probe"))
CONTROL_HELP_TEXTS = os.environ.get("HLV_CONTROL_HELP_TEXTS",
                                    os.path.join(BUILD, "tests", "e2e", "control_help_texts"))
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TITLE = "Halvane MIDI Breath Controller"
# A second start that handed its path to the running copy ends with 0; one
# that could not, and a usage error, end with another status.
HANDED_OFF = 0


def wait_until(predicate, timeout=5.0, what="condition", interval=0.05):
    """Returns predicate()'s first true value; fails after timeout seconds."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = predicate()
            if result:
                return result
        except Exception as error:  # the window may be rebuilding; ask again
            last_error = error
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
        time.sleep(interval)


def program_interval(name, header="device/timing.h"):
    """One of the program's intervals in milliseconds, read from the header
    the program takes it from."""
    with open(os.path.join(SOURCE, header)) as text:
        match = re.search(r"\b%s\s*=\s*(\d+)" % name, text.read())
    if not match:
        raise AssertionError("%s states no %s" % (header, name))
    return int(match.group(1))


UPLOAD_DELAY_MS = program_interval("UPLOAD_DELAY_MS")
POLL_INTERVAL_MS = program_interval("POLL_INTERVAL_MS")
# The sliders' ranges on the scales the window shows, in slider order:
# Bending, Symmetry, Sensor Min/Max, MIDI Min/Max, Attack and Decay Filter.
# Written out, not read from the program, like the scales in e2e_atspi.py.
SLIDER_RANGES = [(-127, 127), (0, 100), (0, 127), (0, 127), (0, 127), (0, 127), (0, 100), (0, 100)]
SLIDER_NAMES = ["Bending", "Symmetry", "Sensor Min", "Sensor Max", "MIDI Min", "MIDI Max", "Attack Filter",
                "Decay Filter"]


def slider_names(page, names=SLIDER_NAMES, to="to"):
    """The sliders of a page as a screen reader names them, in slider order:
    the setting, the sensor and the range. names and to in the window's
    language."""
    return ["%s, %s, %d %s %d" % (name, page, low, to, high) for name, (low, high) in zip(names, SLIDER_RANGES)]


def end_process(process):
    """Asks a process to end, and makes it end if it does not within 5 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
