#!/usr/bin/env bash
# Checks the Debian package DEB without changing this machine: its contents and Depends, then
# its programs extracted into a scratch root. With KVR_PACKAGE_INSTALL=1 (as root) it also
# installs the package with apt-get, runs it, purges it and checks that nothing of it is left.
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "-- contents"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$root/files"
id=com.brenmoor.kvrstudio
expected=(/usr/bin/kvr /usr/bin/kvrstudio /usr/share/applications/$id.desktop
  /usr/share/bash-completion/completions/kvr /usr/share/icons/hicolor/scalable/apps/$id.svg
  /usr/share/man/man1/kvr.1.gz /usr/share/man/man1/kvrstudio.1.gz /usr/share/metainfo/$id.metainfo.xml
  /usr/share/doc/kvr-studio/copyright /usr/share/doc/kvr-studio/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
[ "$(cat "$root/files")" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "the package holds: $(cat "$root/files")"

echo "-- control"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
dpkg -x "$deb" "$root/x"
version=$("$root/x/usr/bin/kvr" --version)
[ "kvr $(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version differs from $version"
# Every library the programs load comes from a package the package depends on.
for program in kvr kvrstudio; do
  ldd "$root/x/usr/bin/$program" >"$root/ldd"
  ! grep "not found" "$root/ldd" || fail "$program: libraries not found"
  for lib in $(readelf -d "$root/x/usr/bin/$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # ldd names the dynamic loader by its path alone, without "=>".
    path=$(awk -v l="$lib" '$1 == l {print $3} $2 != "=>" && $1 ~ ("/" l "$") {print $1}' "$root/ldd")
    owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path") || fail "$lib ($path) belongs to no package"
    owner=${owner%%:*}
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
      fail "$program needs $lib from $owner, which Depends does not name"
  done
done

echo "-- documentation"
head -n1 "$root/x/usr/share/doc/kvr-studio/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
changelog_version=$(zcat "$root/x/usr/share/doc/kvr-studio/changelog.gz" | dpkg-parsechangelog -l- -SVersion)
[ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the changelog's last entry is $changelog_version, the package $(dpkg-deb -f "$deb" Version)"

echo "-- hardening"
for program in kvr kvrstudio; do
  bin=$root/x/usr/bin/$program
  # Read whole before grep: grep -q would end the pipe early, which pipefail counts as a failure.
  headers=$(file -b "$bin") segments=$(readelf -lW "$bin") dynamic=$(readelf -dW "$bin") symbols=$(readelf --dyn-syms -W "$bin")
  grep -q 'pie executable' <<<"$headers" || fail "$program is not position-independent: $headers"
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO segment"
  grep -qE 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$program calls no fortified function"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
done

echo "-- lintian"
# Errors fail the check; warnings and notes are shown for the record.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors (lines E: above)"

echo "-- extracted programs"
"$here/smoke.sh" "$root/x/usr/bin"

if [ "${KVR_PACKAGE_INSTALL:-0}" = 1 ]; then
  echo "-- apt-get install, run, purge"
  [ "$(id -u)" -eq 0 ] || fail "KVR_PACKAGE_INSTALL=1 needs root"
  ! dpkg -s kvr-studio >/dev/null 2>&1 || fail "kvr-studio is installed already; not touching it"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
  "$here/smoke.sh" /usr/bin
  DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kvr-studio >/dev/null
  ! dpkg -s kvr-studio >/dev/null 2>&1 || fail "kvr-studio is still installed"
  while read -r f; do
    [ ! -e "$f" ] || fail "$f is left behind"
  done <"$root/files"
fi
echo "package: all checks passed ($(stat -c %s "$deb") bytes)"
