#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a scratch root (no root needed)
# and runs what it holds there; then installs the build under a scratch prefix and runs that.
#   package_test.sh BUILD_DIR FIXTURE.bas      (CPACK and CMAKE name the tools)
set -euo pipefail
build=$1
fixture=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/codetint-package-XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
# The user's folders, scripts among them, are the test's own.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing $1"; }
# A listing of a tree with sizes and times, to show that running changed nothing in it.
snapshot() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }

"${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
version=$("$build/bin/codetint" --version | cut -d' ' -f2)
deb=$scratch/out/codetint_${version}_amd64.deb
[ -f "$deb" ] || { ls "$scratch/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libicu' || fail "Depends lacks the libraries the programs link: $(dpkg-deb -f "$deb" Depends)"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/opt/codetint/bin
for file in codetint Convert libVindral.so Scripts/HTML.vbs "Scripts/HTML Document.vbs" Scripts/BBCode.vbs \
  Resources/Keywords.vbs docs/index.html; do
  expect_file "$program/$file"
done
[ "$(readlink "$root/usr/bin/codetint")" = /opt/codetint/bin/codetint ] || fail "usr/bin/codetint does not link the program"
[ "$(readlink "$root/usr/bin/codetint-convert")" = /opt/codetint/bin/Convert ] || fail "usr/bin/codetint-convert does not link Convert"

# Run from the unpacked tree, with the program folder read-only as an installed one is.
chmod -R a-w "$root/opt"
before=$(snapshot "$root/opt")
"$program/codetint" -s BBCode.vbs "$fixture" >"$scratch/bbcode.txt" || fail "BBCode conversion exited $?"
grep -q '\[color=' "$scratch/bbcode.txt" || fail "BBCode output has no colour: $(head -c 200 "$scratch/bbcode.txt")"
"$program/codetint" -o "$scratch/page.htm" "$fixture" || fail "HTML conversion exited $?"
grep -q '<br>' "$scratch/page.htm" || fail "HTML output has no line breaks"
scripts=$("$program/codetint" --scripts-folder)
[ "$scripts" = "$XDG_DATA_HOME/codetint/Scripts" ] || fail "--scripts-folder printed $scripts"
[ ! -e "$XDG_DATA_HOME" ] || fail "asking for the scripts folder created it"
mkdir -p "$scripts"
printf 'Convert.CodeBegin.Append "[mine]"\r\n' >"$scripts/Mine.vbs"
"$program/codetint" --list-scripts | grep -qx $'Mine.vbs\t(user)' || fail "the user's script is not listed"
"$program/codetint" -s Mine.vbs "$fixture" | grep -q '^\[mine\]' || fail "the user's script did not run"
[ "$before" = "$(snapshot "$root/opt")" ] || fail "running changed the program folder"
chmod -R u+w "$root/opt"

# Every option of --help is in the manual page and offered by the completion.
man=$root/usr/share/man/man1/codetint.1.gz
expect_file "$man"
expect_file "$root/usr/share/man/man1/codetint-convert.1.gz"
zcat "$man" | grep -q '^\.TH CODETINT 1' || fail "codetint.1 has no title line"
if command -v man >/dev/null; then
  warnings=$(man --warnings -l "$man" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "man warns about codetint.1: $warnings"
fi
options=$("$program/codetint" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
page=$(zcat "$man")
for option in $options; do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "codetint.1 does not describe $option"
done
completion=$root/usr/share/bash-completion/completions/codetint
expect_file "$completion"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_words() {
    PATH=$program:$PATH bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _codetint codetint "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@"
  }
  offered=$(complete_words codetint --)
  for option in $options; do
    grep -qx -- "$option=\?" <<<"$offered" || fail "completion does not offer $option"
  done
  names=$(complete_words codetint -s "")
  for name in "HTML Document.vbs" BBCode.vbs Mine.vbs; do
    grep -qxF "$name" <<<"$names" || fail "completion does not offer script $name: $names"
  done
  [ "$(complete_words codetint --script "HTML")" = $'HTML Document.vbs\nHTML.vbs' ] || fail "completion of HTML"
fi

desktop=$root/usr/share/applications/codetint.desktop
expect_file "$desktop"
expect_file "$root/usr/share/icons/hicolor/scalable/apps/codetint.svg"
grep -qx 'Name=Codetint' "$desktop" || fail "desktop entry is not named Codetint"
grep -qx 'Exec=codetint-convert' "$desktop" || fail "desktop entry does not start codetint-convert"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
fi

# The same program folder under any prefix, with relative links so the tree can move.
prefix=$scratch/prefix
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; exit 1; }
[ "$(readlink "$prefix/bin/codetint")" = ../lib/codetint/codetint ] || fail "prefix bin/codetint link"
mv "$prefix" "$scratch/moved"
"$scratch/moved/bin/codetint" -s BBCode.vbs "$fixture" | cmp -s - "$scratch/bbcode.txt" ||
  fail "the moved prefix install converts differently from the package"
(cd "$scratch" && PATH="$scratch/moved/bin:$PATH" codetint -s BBCode.vbs "$fixture") | cmp -s - "$scratch/bbcode.txt" ||
  fail "codetint started by its name on the path converts differently"
grep -qx "Exec=$prefix/bin/codetint-convert" "$scratch/moved/share/applications/codetint.desktop" ||
  fail "prefix desktop entry does not name its codetint-convert"
for file in share/man/man1/codetint.1.gz share/bash-completion/completions/codetint lib/codetint/Scripts/HTML.vbs; do
  expect_file "$scratch/moved/$file"
done

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package $(basename "$deb") checked"
