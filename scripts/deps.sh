#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need, when missing.
# Safe to run any number of times: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  g++ cmake make pkg-config ccache clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # platform stand-ins
  libsdl2-dev libepoxy-dev
  libshaderc-dev glslang-dev libspirv-cross-c-shared-dev spirv-cross
  libcairo2-dev libpango1.0-dev libfontconfig-dev fontconfig fonts-dejavu-core
  # fallbacks of the game's font (Data/Fonts/fonts.conf): CJK, emoji, and the
  # Noto families of the other scripts a name may be written in (Arabic,
  # Indic, Sinhala, Khmer, Myanmar, Mongolian, Tibetan...); Noto Sans CJK for
  # Korean written in conjoining jamo, and GNU Unifont for the scripts no
  # Noto face draws (those of Unicode 13 to 15: Kawi, Toto, Vithkuqi...)
  fonts-wqy-microhei fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk fonts-unifont
  libstb-dev libglm-dev libsndfile1-dev
  # crash dumps: a demangler that does not allocate
  libiberty-dev
  # scripting and the editor GUI
  liblua5.1-0-dev lua-filesystem-dev libimgui-dev
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # headless rendering (EGL on Mesa llvmpipe) and screenshots of a real window;
  # xdotool acts on that window from outside in the tests
  libgl1-mesa-dri libegl-mesa0 libegl-dev xvfb xdotool
  # the X server's fixed-width fonts of every character, which the box of a
  # FATAL report draws its text with (it calls no text library)
  xfonts-base
  # the desktop clipboard test copies and pastes through another program,
  # and through a holder of its own that links Xlib
  xclip libx11-dev
  # a window manager, which minimising a window needs, and the X tools that
  # tell whether a window is shown
  openbox x11-utils
  # the character data tools/unicode_tables.py makes the name rule's tables from
  unicode-data
  # a test follows the system calls of a change of files (what reaches the
  # disk before its note goes)
  strace
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
