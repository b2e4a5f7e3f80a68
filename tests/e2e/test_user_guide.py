"""F1 in the real window: the web browser the desktop names for HTML pages
is started with the address of the guide that the build made beside the
program. The browser is a stand-in that notes its arguments, named the
user's default in the test's private home."""

import os
import stat
import unittest

from hlv_e2e import HANDED_OFF, EndToEndTest, press_keys, program_environment, run_to_end, wait_until

BUILD_DIR = os.environ["HLV_BUILD_DIR"]
CONNECTED = "Halvane Breath Controller connected"


class UserGuideTest(EndToEndTest):
    def test_f1_opens_the_built_guide_in_the_default_browser(self):
        emulator = self.start_emulator()
        env = program_environment(self.folder, emulator)
        record = os.path.join(self.folder, "browser-was-asked")
        browser = os.path.join(self.folder, "browser")
        with open(browser, "w") as script:
            script.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % record)
        os.chmod(browser, stat.S_IRWXU)
        applications = os.path.join(env["HOME"], ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "hlv-test-browser.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\n"
                        "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n" % browser)
        os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\ntext/html=hlv-test-browser.desktop\n"
                           "x-scheme-handler/http=hlv-test-browser.desktop\n"
                           "x-scheme-handler/https=hlv-test-browser.desktop\n")
        env["XDG_DATA_HOME"] = os.path.join(env["HOME"], ".local", "share")

        program = self.start_program(emulator, env=env)
        program.wait_for_log(CONNECTED)
        press_keys(program, "F1")

        wait_until(lambda: os.path.exists(record), 20, "the browser to be started")
        with open(record) as asked:
            addresses = asked.read().split()
        self.assertEqual(len(addresses), 1, addresses)
        page = os.path.join(os.path.realpath(BUILD_DIR), "guide", "index.html")
        self.assertIn(addresses[0], ("file://" + page, page))
        # A preset handed over after the browser started is loaded only once
        # the F1 handler has returned, so any message about the guide would
        # come before it.
        self.assertEqual(run_to_end(self.folder, program.env, [self.write_preset("After")]), (HANDED_OFF, []))
        program.wait_for_log("Preset After loaded")
        lines = program.log_lines()
        self.assertEqual(lines[lines.index(CONNECTED):lines.index("Preset After loaded") + 1],
                         [CONNECTED, "Preset After loaded"], "a message about the guide")


if __name__ == "__main__":
    unittest.main()
