#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Packages that are already installed are skipped, so a warm machine pays nothing.
set -euo pipefail

packages=(
  # native toolchain and test libraries
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  # JUCE and what its Linux modules load
  juce-modules-source libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libflac-dev libvorbis-dev
  # OrvikVocal's X11 editor (libX11 above), and the synthetic input of its tests
  libcairo2-dev libxtst-dev
  # Windows cross-build and its test bed
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 xvfb fonts-liberation dpkg-dev
  # audio files for the renderer and the demo, and playing the demo renders
  libsndfile1-dev sox espeak-ng libsox-fmt-alsa
  # LV2: the headers the bundles are built on, lilv for vocal-render and the test host (lv2ls for
  # the package test), and the Turtle validator with the LV2 schemas (lv2-dev) for the .ttl files
  lv2-dev liblilv-dev sordi lilv-utils
  # the LSP gate, compressor and equaliser the strip's benchmark is compared with
  lsp-plugins-lv2
  # MPFR: the exact reference of the float32 maths check and tests
  libmpfr-dev
  # the Windows installer; the Debian package (file: for dpkg-shlibdeps) and its checks
  nsis lintian unzip file
  # a real host's CLAP discovery for the tests: Qtractor's plug-in scanner
  qtractor
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# On a fresh machine another apt process (unattended upgrades) often holds the lock for a while:
# wait for it rather than fail at once.
lock_wait=(-o DPkg::Lock::Timeout="${VOCAL_APT_LOCK_TIMEOUT:-900}")
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" update -qq
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
