#!/bin/bash
# Makes the template of every text the programs and their desktop files
# show: the texts marked in the sources listed in POTFILES (_(), N_(),
# wxTRANSLATE, wxPLURAL, hlv::Tr, hlv::TrPlural), then the desktop entry's,
# the AppStream metainfo's and the preset file type's, and the browser page's.
# Usage: extract-texts.sh SOURCE_DIR POTFILES OUTPUT.pot VERSION
set -euo pipefail
source_dir=$1 potfiles=$2 output=$3 version=$4
cd "$source_dir"
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=wxTRANSLATE --keyword=N_ --keyword=wxPLURAL:1,2 --keyword=Tr \
  --keyword=TrPlural:1,2 --add-comments=TRANSLATORS: --add-location=file --package-name=hlvmidibreathctrl \
  --package-version="$version" --msgid-bugs-address=https://halvane.example/ --files-from="$potfiles" \
  --output="$output"
xgettext --join-existing --add-location=file --language=Desktop --output="$output" \
  packaging/hlvmidibreathctrl.desktop.in
# The metainfo's rules come with appstream, the MIME type's with
# shared-mime-info.
xgettext --join-existing --add-location=file --output="$output" packaging/hlvmidibreathctrl.metainfo.xml.in
xgettext --join-existing --add-location=file --its=/usr/share/gettext/its/shared-mime-info.its --output="$output" \
  packaging/hlvmidibreathctrl-mime.xml.in
# The browser page's own texts, marked tr('...') in its script.
xgettext --join-existing --language=JavaScript --from-code=UTF-8 --keyword=tr --add-location=file \
  --output="$output" web/app.js
