#!/usr/bin/env bash
# The Windows build's package: a .zip with tolvenek.exe, the README and the
# licence, and nothing else.
#
#   tests/install/check_windows_zip.sh WIN_BUILD
set -euo pipefail
build=$(cd "${1:?usage: check_windows_zip.sh WIN_BUILD}" && pwd)
work=$(mktemp -d /tmp/tolvenek-zip.XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -B "$work" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  echo "not ok - cpack makes the Windows .zip"
  exit 1
fi
zip=$(ls "$work"/tolvenek-*-win32.zip)
listed=$(cd "$work" && cmake -E tar tf "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
if [ "$listed" = "$(printf 'LICENSE\nREADME.md\ntolvenek.exe')" ]; then
  echo "ok - $(basename "$zip") holds tolvenek.exe, README.md and LICENSE"
else
  echo "not ok - $(basename "$zip") holds: $(echo $listed)"
  exit 1
fi
