#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks it as a Linux desktop reads it: the
# validators report nothing, and the manual page and the bash completion offer the same
# commands and options as kvr's own help.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cmake --install "$build" --prefix "$root/usr" >/dev/null
usr=$root/usr
id=com.brenmoor.kvrstudio

for f in bin/kvr bin/kvrstudio share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/man/man1/kvr.1.gz share/man/man1/kvrstudio.1.gz \
  share/bash-completion/completions/kvr; do
  test -f "$usr/$f" || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  file "$png" | grep -q "PNG image data, $size x $size," || fail "icon $png: $(file -b "$png")"
done

echo "== validators"
out=$(desktop-file-validate "$usr/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate reports: $out"
out=$(appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli: $out"
! grep -E '^[EWIP]: ' <<<"$out" || fail "appstreamcli reports the lines above"
for page in kvr kvrstudio; do
  out=$(zcat "$usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$out" ] || fail "$page.1: $out"
done

desktop=$usr/share/applications/$id.desktop
grep -qx 'Exec=kvrstudio %f' "$desktop" || fail "the desktop entry does not pass the file on"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
version=$("$usr/bin/kvr" --version)
[ "$version" = "$("$usr/bin/kvrstudio" --version | sed 's/^kvrstudio/kvr/')" ] || fail "the programs differ in version"
grep -q "<release version=\"${version#kvr }\"" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream release is not $version"

echo "== kvr help against the manual page and the completion"
man=$(zcat "$usr/share/man/man1/kvr.1.gz")
completion=$usr/share/bash-completion/completions/kvr
complete_words() { # the words the completion offers for the command line "$@" plus an empty word
  bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && shift &&
    COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE} &&
    _kvr kvr "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" && printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" "$@"
}
commands=$("$usr/bin/kvr" help | sed -n 's/^  \([a-z]\+\).*/\1/p' | grep -vx help)
[ "$(echo "$commands" | sort)" = "$(sed -n 's/^\.SS //p' <<<"$man" | sort)" ] ||
  fail "the manual page's commands differ from kvr help's: $commands"
[ "$(complete_words kvr '')" = "$(printf '%s\n' $commands help --version | sort)" ] ||
  fail "the completion's commands differ: $(complete_words kvr '')"
for c in $commands; do
  help_options=$("$usr/bin/kvr" help "$c" | sed -n '/^options:/,$p' |
    { grep -oE '^  --[a-z-]+' || true; } | sed 's/^ *//' | sort)
  [ "$("$usr/bin/kvr" "$c" --help)" = "$("$usr/bin/kvr" help "$c")" ] || fail "kvr $c --help differs from kvr help $c"
  # An option is the first word of the line after .TP in the command's section.
  man_options=$(awk -v c="$c" '/^\.S[HS] /{inside = ($0 == ".SS " c)} inside && prev == ".TP" {print} {prev = $0}' <<<"$man" |
    { grep -oE '^\.[A-Z]+ \\-\\-[a-z\\-]+' || true; } | sed -e 's/^\.[A-Z]* //' -e 's/\\-/-/g' | sort)
  [ "$help_options" = "$man_options" ] || fail "kvr $c: the manual page lists [$man_options], kvr help [$help_options]"
  completed=$(complete_words kvr "$c" -- | grep -vx -- --help || true)
  [ "$help_options" = "$completed" ] || fail "kvr $c: the completion offers [$completed], kvr help [$help_options]"
  # After an option that takes a value the completion offers no options: it knows the value comes.
  for o in $("$usr/bin/kvr" help "$c" | sed -n '/^options:/,$p' | sed -n 's/^  \(-[-a-z]*\) [^ ].*/\1/p'); do
    offered=$(complete_words kvr "$c" "$o" - | grep -- '^-' | tr '\n' ' ' || true)
    [ -z "$offered" ] || fail "kvr $c $o: the completion offers options [$offered] where the value goes"
  done
done
for args in "help help" "help --help"; do
  out=$("$usr/bin/kvr" $args) || fail "kvr $args exits $?"
  grep -q '^usage: kvr help \[COMMAND\]$' <<<"$out" || fail "kvr $args does not describe help: $out"
done

echo "== the bounds kvr help gives are the ones kvr takes"
help_range() { # the "A to B" that kvr help COMMAND gives for OPTION
  "$usr/bin/kvr" help "$1" | awk -v o="$2" '/^  -/ {inside = ($1 == o)} inside' | grep -oE '[0-9]+ to [0-9]+'
}
man_range() {
  sed 's/\\-/-/g' <<<"$man" | awk -v c="$1" -v o="$2" '/^\.S[HS] / {section = ($0 == ".SS " c)}
    /^\.(TP|S[HS])/ {inside = 0} section && prev == ".TP" {inside = ($2 == o)} inside {print} {prev = $0}' |
    grep -oE '[0-9]+ to [0-9]+'
}
scratch_home=$root/home
for c in translate upload; do
  range=$(help_range $c --lines) || fail "kvr help $c gives no range for --lines"
  [ "$range" = "$(man_range $c --lines)" ] || fail "kvr $c --lines: kvr help gives $range, the manual page $(man_range $c --lines)"
  low=${range%% to *} high=${range##* to }
  for n in $((low - 1)) $((high + 1)); do
    err=$(KVR_STUDIO_HOME=$scratch_home "$usr/bin/kvr" $c --lines $n 2>&1) && fail "kvr $c --lines $n ran"
    grep -q -- '--lines' <<<"$err" || fail "kvr $c --lines $n is taken, though kvr help gives $range: $err"
  done
  for n in $low $high; do
    err=$(KVR_STUDIO_HOME=$scratch_home "$usr/bin/kvr" $c --lines $n 2>&1) || true
    ! grep -q -- '--lines' <<<"$err" || fail "kvr $c --lines $n is refused, though kvr help gives $range: $err"
  done
done
echo "installed files: all checks passed"
