"""The installed AppStream metainfo passes `appstreamcli validate --no-net`
and agrees with what is installed beside it: its id names the desktop entry,
it provides exactly the installed programs, the preset type that *.hlv maps
to, and a modalias for each controller the udev rule grants, and its newest
release is the project's version.

Usage: metainfo.py STAGE_DIR VERSION WORK_DIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def fail(message):
    sys.exit("FAIL: " + message)


def main(stage, version, work):
    files = glob.glob(os.path.join(stage, "share/metainfo/*"))
    if len(files) != 1 or not files[0].endswith(".metainfo.xml"):
        fail("want one share/metainfo/ID.metainfo.xml, have %s" % files)
    metainfo = files[0]

    validation = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                                capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    print(validation.stdout.strip())
    if validation.returncode != 0 or re.search(r"^[EW]: ", validation.stdout, re.M):
        fail("appstreamcli validate --no-net rejects %s:\n%s%s" % (metainfo, validation.stdout, validation.stderr))

    component = ElementTree.parse(metainfo).getroot()
    component_id = component.findtext("id")
    # Software centres show it in the desktop's language.
    summaries = {summary.get("{http://www.w3.org/XML/1998/namespace}lang"): summary.text
                 for summary in component.findall("summary")}
    for lang in ("de", "fr", "es"):
        if summaries.get(lang) in (None, summaries.get(None)):
            fail("the metainfo has no summary in %s" % lang)
    if os.path.basename(metainfo) != component_id + ".metainfo.xml":
        fail("%s is not named after its id %s" % (metainfo, component_id))
    entry = os.path.join(stage, "share/applications", component_id + ".desktop")
    if not os.path.isfile(entry):
        fail("no desktop entry %s.desktop: the desktop entry and the metainfo share one id" % component_id)
    launchables = [launchable.text for launchable in component.findall("launchable[@type='desktop-id']")]
    if launchables != [component_id + ".desktop"]:
        fail("the launchable is %s, not the desktop entry %s.desktop" % (launchables, component_id))

    provides = component.find("provides")
    binaries = sorted(binary.text for binary in provides.findall("binary"))
    installed = sorted(os.listdir(os.path.join(stage, "bin")))
    if binaries != installed:
        fail("provides the binaries %s, installed are %s" % (binaries, installed))

    mime = os.path.join(work, "mime")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(os.path.join(stage, "share/mime/packages"), os.path.join(mime, "packages"))
    subprocess.run(["update-mime-database", mime], check=True, capture_output=True)
    with open(os.path.join(mime, "globs2")) as globs:
        hlv_types = [line.split(":")[1] for line in globs if line.strip().endswith(":*.hlv")]
    mediatypes = [mediatype.text for mediatype in provides.findall("mediatype")]
    if mediatypes != hlv_types:
        fail("provides the media types %s, *.hlv is %s" % (mediatypes, hlv_types))

    # The udev rule's ids as the kernel writes them in a modalias: upper-case hex.
    granted = set()
    for rule in glob.glob(os.path.join(stage, "lib/udev/rules.d/*.rules")):
        with open(rule) as lines:
            for line in lines:
                ids = re.search(r'ATTRS\{idVendor\}=="([0-9a-f]{4})".*ATTRS\{idProduct\}=="([0-9a-f]{4})"', line)
                if ids and not line.lstrip().startswith("#"):
                    granted.add("usb:v%sp%sd*" % (ids.group(1).upper(), ids.group(2).upper()))
    modaliases = {modalias.text for modalias in provides.findall("modalias")}
    if not granted or modaliases != granted:
        fail("provides the modaliases %s, the udev rule grants %s" % (sorted(modaliases), sorted(granted)))

    releases = [release.get("version") for release in component.findall("releases/release")]
    if not releases or releases[0] != version:
        fail("the newest release is %s, the project is %s" % (releases[:1], version))
    print("metainfo ok: %s, %d modaliases, release %s" % (component_id, len(modaliases), version))


if __name__ == "__main__":
    main(*sys.argv[1:])
