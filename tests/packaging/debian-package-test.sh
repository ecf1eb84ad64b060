#!/usr/bin/env bash
# Tests of the Debian package that the linux preset's dist target builds.
#   debian-package-test.sh contents DEB VERSION   control fields, file list, lintian
#   debian-package-test.sh install  DEB LV2_URI...  install, render through the installed paths, find
#                                                 the LV2 URIs, purge, and check that the machine is
#                                                 as before
# "install" changes the machine (it needs root) and so refuses to run where the package or any
# of its files is already present, or without root: it reports itself skipped then (tests/skip.sh;
# with CI=true a failure).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# < 2)); then
  echo "usage: $0 contents DEB VERSION | install DEB LV2_URI..." >&2
  exit 2
fi
mode=$1
deb=$2
package=vocal-strips

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
finish() {
  if ((failed)); then exit 1; fi
  echo "OK: $mode $deb"
  exit 0
}

if [[ ! -f "$deb" ]]; then
  echo "FAIL: $deb does not exist (build the dist target)" >&2
  exit 1
fi

# The files the package installs, with their modes; nothing else may be in it.
expected_files="\
-rwxr-xr-x ./usr/bin/vocal-render
-rw-r--r-- ./usr/lib/clap/OrvikVocal.clap
-rw-r--r-- ./usr/lib/lv2/OrvikVocal.lv2/OrvikVocal.so
-rw-r--r-- ./usr/lib/lv2/OrvikVocal.lv2/OrvikVocal.ttl
-rw-r--r-- ./usr/lib/lv2/OrvikVocal.lv2/OrvikVocal_ui.so
-rw-r--r-- ./usr/lib/lv2/OrvikVocal.lv2/OrvikVocal_ui.ttl
-rw-r--r-- ./usr/lib/lv2/OrvikVocal.lv2/manifest.ttl
-rw-r--r-- ./usr/lib/lv2/Tolvanex.lv2/dsp.ttl
-rw-r--r-- ./usr/lib/lv2/Tolvanex.lv2/libTolvanex.so
-rw-r--r-- ./usr/lib/lv2/Tolvanex.lv2/manifest.ttl
-rw-r--r-- ./usr/lib/lv2/Tolvanex.lv2/ui.ttl
-rw-r--r-- ./usr/lib/vst/OrvikVocal.so
-rw-r--r-- ./usr/lib/vst3/OrvikVocal.vst3/Contents/x86_64-linux/OrvikVocal.so
-rw-r--r-- ./usr/lib/vst3/Tolvanex.vst3/Contents/x86_64-linux/Tolvanex.so
-rw-r--r-- ./usr/share/doc/vocal-strips/changelog.gz
-rw-r--r-- ./usr/share/doc/vocal-strips/copyright
-rw-r--r-- ./usr/share/lintian/overrides/vocal-strips
-rw-r--r-- ./usr/share/man/man1/vocal-render.1.gz"

check_contents() {
  local version=$1 field value
  field() { dpkg-deb -f "$deb" "$1"; }

  [[ "$(basename "$deb")" == "${package}_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "file name $(basename "$deb") does not follow ${package}_${version}_ARCH.deb"

  while read -r name want; do
    value=$(field "$name")
    [[ "$value" == "$want" ]] || fail "$name is '$value', expected '$want'"
  done <<EOF
Package $package
Version $version
Architecture $(dpkg --print-architecture)
Section sound
Priority optional
EOF
  [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
  [[ $(field Description | wc -l) -ge 3 ]] || fail "Description has no long text"

  # Depends as dpkg-shlibdeps computes it: versioned, and naming what the binaries link.
  local depends
  depends=$(field Depends)
  for lib in libc6 libstdc++6 libgcc-s1 libsndfile1 libfreetype6; do
    grep -qF "$lib (>= " <<<", $depends" || fail "Depends lacks a versioned $lib: '$depends'"
  done

  local files
  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | LC_ALL=C sort -k2)
  [[ "$files" == "$expected_files" ]] ||
    fail "files in the package differ from the expected list:
$(diff <(echo "$expected_files") <(echo "$files"))"
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' ||
    fail "files not owned by root/root"

  # Errors and warnings fail; the package's override file carries the accepted ones, with reasons.
  local report code
  report=$(lintian --fail-on error,warning "$deb" 2>&1)
  code=$?
  report=$(grep -v 'running with root privileges' <<<"$report")
  ((code == 0)) || fail "lintian:
$report"
  [[ -z "$report" ]] || echo "lintian: $report"
}

# Root, or nothing: the test installs into the real system.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  else
    sudo -n "$@"
  fi
}

check_install() {
  local vst3=/usr/lib/vst3/Tolvanex.vst3 orvik3=/usr/lib/vst3/OrvikVocal.vst3 vst2=/usr/lib/vst/OrvikVocal.so
  local renderer=/usr/bin/vocal-render clap=/usr/lib/clap/OrvikVocal.clap
  local lv2_tolvanex=/usr/lib/lv2/Tolvanex.lv2 lv2_orvik=/usr/lib/lv2/OrvikVocal.lv2
  if ! as_root true 2>/dev/null; then
    skip "installing the package needs root (or sudo without a password)"
  fi

  # One package test at a time on a machine, whoever runs it.
  exec 9>/tmp/vocal-strips-package-test.lock
  flock -w 900 9 || { echo "FAIL: another package test holds the lock" >&2; exit 1; }

  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    skip "$package is installed on this machine already; the test leaves it alone"
  fi
  for path in "$vst3" "$orvik3" "$vst2" "$clap" "$lv2_tolvanex" "$lv2_orvik" "$renderer" \
              /usr/share/man/man1/vocal-render.1.gz /usr/share/doc/$package; do
    if [[ -e "$path" ]]; then
      skip "$path exists already; the test leaves it alone"
    fi
  done

  local before after
  work=$(mktemp -d "${TMPDIR:-/tmp}/vocal-deb-test.XXXXXX")
  # The package is purged however the test ends.
  trap 'as_root apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "$package" >/dev/null 2>&1; rm -rf "$work"' EXIT
  before=$(dpkg-query -W -f='${Package} ${Version} ${Status}\n' | LC_ALL=C sort)

  # Through apt for its lock timeout (the machine is shared), once it is clear that nothing else
  # would come in with the package: every dependency must be there already.
  local apt_install=(apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600
                     "$(realpath "$deb")")
  local plan
  plan=$(as_root "${apt_install[@]}" --simulate 2>&1 | grep '^Inst ')
  if [[ "$plan" != "Inst $package "* || $(wc -l <<<"$plan") -ne 1 ]]; then
    fail "installing the package would install more than it:
$plan"
    return
  fi
  if ! as_root env DEBIAN_FRONTEND=noninteractive "${apt_install[@]}" -qq >"$work/install.log" 2>&1; then
    fail "apt-get install failed:
$(cat "$work/install.log")"
    return
  fi

  for path in "$vst3/Contents/x86_64-linux/Tolvanex.so" "$orvik3/Contents/x86_64-linux/OrvikVocal.so" "$vst2" \
              "$clap" "$renderer"; do
    [[ -f "$path" ]] || fail "$path is not installed"
  done
  [[ "$(command -v vocal-render)" == "$renderer" ]] || fail "vocal-render is not found on PATH"
  [[ "$(man -w vocal-render 2>/dev/null)" == /usr/share/man/man1/vocal-render.1.gz ]] ||
    fail "man -w vocal-render does not find the manual page"

  # Renders of the built-in demo vocal through every installed plug-in must be audible, and
  # Orvik Vocal GOLD's formats must give the same samples.
  local plugin out level
  for plugin in "$vst3" "$orvik3" "$vst2" "$lv2_tolvanex" "$lv2_orvik"; do
    out="$work/$(basename "$plugin").wav"
    if ! vocal-render --quiet --plugin "$plugin" --tail 0.2 "$out" >"$work/render.log" 2>&1; then
      fail "vocal-render through $plugin failed:
$(cat "$work/render.log")"
      continue
    fi
    level=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    awk -v l="${level:-0}" 'BEGIN { exit !(l > 0.001) }' || fail "render through $plugin is silent (RMS $level)"
  done
  cmp -s "$work/OrvikVocal.vst3.wav" "$work/OrvikVocal.so.wav" ||
    fail "Orvik Vocal GOLD renders differently through $orvik3 and $vst2"
  cmp -s "$work/OrvikVocal.lv2.wav" "$work/OrvikVocal.so.wav" ||
    fail "Orvik Vocal GOLD renders differently through $lv2_orvik and $vst2"
  vocal-render --plugin "$vst3" --list 2>&1 | grep -q 'Future Vocal HARD' ||
    fail "vocal-render --list through $vst3 does not show the factory presets"
  # LV2 hosts find the bundles in /usr/lib/lv2 with no path set.
  local uri
  for uri in "${lv2_uris[@]}"; do
    env -u LV2_PATH HOME="$work" lv2ls | grep -qxF "$uri" || fail "$uri is not found in the system's LV2 folders"
  done
  # A real host's CLAP discovery finds the installed module.
  local scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
  if [[ -x "$scanner" ]]; then
    echo "CLAP:$clap" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null | grep -q '^CLAP|Orvik Vocal GOLD|2:2|' ||
      fail "Qtractor's scanner does not list $clap"
  else
    fail "no Qtractor plug-in scanner at $scanner (package qtractor, scripts/install-deps.sh)"
  fi

  if ! as_root apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "$package" >"$work/purge.log" 2>&1; then
    fail "apt-get purge failed:
$(cat "$work/purge.log")"
  fi
  for path in "$vst3" "$orvik3" "$vst2" "$clap" "$lv2_tolvanex" "$lv2_orvik" "$renderer" \
              /usr/share/man/man1/vocal-render.1.gz /usr/share/doc/$package /usr/share/lintian/overrides/$package; do
    [[ ! -e "$path" ]] || fail "$path is still there after the purge"
  done
  # Nothing that was there before may be gone or changed. (Packages that others install on a
  # shared machine meanwhile may appear; the test itself installs nothing else.)
  after=$(dpkg-query -W -f='${Package} ${Version} ${Status}\n' | LC_ALL=C sort)
  local lost
  lost=$(LC_ALL=C comm -23 <(echo "$before") <(echo "$after"))
  [[ -z "$lost" ]] || fail "packages changed or gone after the purge:
$lost"
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed\|config-files' &&
    fail "$package is still known to dpkg after the purge"
}

case "$mode" in
  contents) check_contents "${3:?VERSION missing}" ;;
  install) lv2_uris=("${@:3}"); check_install ;;
  *) echo "unknown mode '$mode'" >&2; exit 2 ;;
esac
finish
