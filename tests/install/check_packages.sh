#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then the CPack packages of the
# build, each checked for the files a player gets.
#
#   tests/install/check_packages.sh BUILD
set -euo pipefail
build=$(cd "${1:?usage: check_packages.sh BUILD}" && pwd)
work=$(mktemp -d /tmp/tolvenek-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # check STATUS DESCRIPTION
  if [ "$1" -eq 0 ]; then echo "ok - $2"; else echo "not ok - $2"; failed=1; fi
}

expected="bin/tolvenek-cli
share/doc/tolvenek/LICENSE
share/doc/tolvenek/README.md
share/man/man1/tolvenek-cli.1"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ]
check $? "cmake --install puts exactly the program, its man page, README and licence in place: $(echo $installed)"
"$work/prefix/bin/tolvenek-cli" --version | grep -q '^tolvenek-cli '
check $? "the installed program runs"

(cd "$build" && cpack -B "$work/packages" >"$work/cpack.log" 2>&1)
check $? "cpack makes the packages (see its log on failure)" || cat "$work/cpack.log"

tgz=$(ls "$work"/packages/tolvenek-*.tar.gz 2>/dev/null | head -n1)
if [ -n "$tgz" ]; then
  listed=$(tar tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
  [ "$listed" = "$expected" ]
  check $? "the .tar.gz holds the installed files: $(echo $listed)"
else
  check 1 "a .tar.gz is made"
fi

deb=$(ls "$work"/packages/tolvenek_*.deb 2>/dev/null | head -n1)
if [ -n "$deb" ]; then
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)
  [ "$listed" = "$expected" ]
  check $? "the .deb installs below /usr: $(echo $listed)"
  depends=$(dpkg-deb -f "$deb" Depends)
  [ "$(dpkg-deb -f "$deb" Package)" = tolvenek ]
  check $? "the .deb is the package \"tolvenek\""
  dpkg-deb -x "$deb" "$work/deb"
  "$work/deb/usr/bin/tolvenek-cli" --version | grep -q '^tolvenek-cli '
  check $? "the .deb's program runs (its dependencies: ${depends:-none}, as the program links)"
else
  check 1 "a .deb is made"
fi
exit $failed
