# Shared by the packaging test scripts.
fail() { echo "FAIL: $*" >&2; exit 1; }

need() {
  command -v "$1" >/dev/null || fail "$1 is not installed (apt-get install $2)"
}

# The file list every install must produce, relative to the prefix.
expected_files() { grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/installed-files.txt"; }

# Value of KEY in the [Desktop Entry] group of a desktop file.
desktop_key() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}
