"""The command line takes one optional preset path and nothing else."""

import os
import unittest

from hlv_e2e import EndToEndTest, program_environment, run_to_end


class CommandLineTest(EndToEndTest):
    def test_anything_but_one_path_shows_the_usage_and_opens_no_window(self):
        cases = [
            ("two parameters", ["first.hlv", "second.hlv"], "Unexpected parameter 'second.hlv'"),
            ("a long switch", ["--help"], "Unknown long option 'help'"),
            ("a short switch", ["-v"], "Unknown option 'v'"),
        ]
        env = program_environment(self.folder)
        for name, args, complaint in cases:
            with self.subTest(name):
                log = os.path.join(self.folder, "second.err")
                if os.path.exists(log):
                    os.remove(log)
                status, windows = run_to_end(self.folder, env, args)
                self.assertNotEqual(status, 0)
                self.assertEqual(windows, [])
                # On stderr, where whoever started it looks.
                with open(log) as errors:
                    text = errors.read()
                self.assertIn(complaint, text)
                self.assertIn("Usage: HLVMidiBreathCtrl [file name]", text)
                # Nothing was started that a later copy would meet.
                self.assertFalse(os.path.exists(os.path.join(env["XDG_RUNTIME_DIR"], "HLVMidiBreathCtrl", "ipc")))


if __name__ == "__main__":
    unittest.main()
