#!/usr/bin/python3
"""Compiles the files that keep an entry per sensor slot or per curve
parameter with one more slot or parameter than they have entries for: each
must fail with the message that names the missing entry. Each file is first
compiled as it is, so a command that fails for another reason cannot pass.

Usage: unfilled_entries.py COMPILE_COMMANDS_JSON SOURCE_DIR
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

# (header, its count line, the count raised by one, {file: the messages}).
CASES = [
    ("device/protocol.h", "constexpr int SENSOR_SLOTS = 4;", "constexpr int SENSOR_SLOTS = 5;", {
        "settings/sensor_settings.cpp": ["a default MIDI CC per sensor slot", "a default name per sensor slot"],
        "plot/palette.cpp": ["a colour per sensor slot"],
        "emulator/controller_model.cpp": ["a factory name per sensor slot", "a factory MIDI CC per sensor slot"],
        "ui/main_frame_ui.cpp": ["event table rows for every sensor slot", "one cursor timer per slot"],
    }),
    ("settings/sensor_settings.h", "constexpr int CURVE_PARAMS = 8;", "constexpr int CURVE_PARAMS = 9;", {
        "settings/slot_description.cpp": ["a name per curve parameter",
                                          "one description per setting, in SlotSetting order"],
        "ui/main_frame_ui.cpp": ["one identifier per slider of a page", "one value field per slider"],
    }),
]


def syntax_check(entry, include_first=None):
    """Runs the file's own compile command without output; returns (status, messages)."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    args = [words[0]]
    if include_first:
        args += ["-I", include_first]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        else:
            args.append(word)
    args.append("-fsyntax-only")
    run = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True,
                         env=dict(os.environ, LC_ALL="C"))
    return run.returncode, run.stderr


def main():
    commands_file, source_dir = sys.argv[1], sys.argv[2]
    with open(commands_file) as f:
        commands = {os.path.realpath(e["file"]): e for e in json.load(f)}
    failures = []
    checked = set()
    for header, line, raised, files in CASES:
        with open(os.path.join(source_dir, header)) as f:
            text = f.read()
        if text.count(line) != 1:
            failures.append(f"{header}: no line \"{line}\" to raise")
            continue
        with tempfile.TemporaryDirectory() as override:
            os.makedirs(os.path.join(override, os.path.dirname(header)))
            with open(os.path.join(override, header), "w") as f:
                f.write(text.replace(line, raised))
            for name, messages in files.items():
                entry = commands.get(os.path.realpath(os.path.join(source_dir, name)))
                if entry is None:
                    failures.append(f"{name}: not in {commands_file}")
                    continue
                if name not in checked:
                    checked.add(name)
                    status, errors = syntax_check(entry)
                    if status != 0:
                        failures.append(f"{name} does not compile as it is:\n{errors}")
                        continue
                status, errors = syntax_check(entry, override)
                print(f"{name} with \"{raised}\": status {status}")
                if status == 0:
                    failures.append(f"{name} compiled with \"{raised}\"")
                for message in messages:
                    if message not in errors:
                        failures.append(f"{name} with \"{raised}\": no \"{message}\" in\n{errors}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
