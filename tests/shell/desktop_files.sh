#!/usr/bin/env bash
# The desktop entry and the AppStream metadata that the install puts where
# menus, file managers and software centres read them pass their validators.
#
#   desktop_files.sh <desktop entry> <metainfo file>
set -euo pipefail
export LC_ALL=C.UTF-8
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "desktop files: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
desktop-file-validate "$1"
appstreamcli validate --no-net --pedantic "$2"
# "Open with": the entry takes files and offers itself for JPEG photos.
grep -qx 'Exec=lumikado %F' "$1" || { echo "desktop files: Exec does not take files"; exit 1; }
grep -qx 'MimeType=image/jpeg;' "$1" || { echo "desktop files: no JPEG MIME type"; exit 1; }
