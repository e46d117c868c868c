#!/bin/bash
# Installs the cross toolchain, Wine, Xvfb and fonts, and prepares the project's
# Wine prefix. Idempotent: a second run with everything present takes seconds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

PACKAGES=(
  cmake make dpkg-dev ca-certificates
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  libz-mingw-w64-dev googletest
  wine wine32 xvfb xauth x11-utils
  fonts-liberation fonts-wine fonts-dejavu-core
  imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  arch_p="$p"
  [ "$p" = wine32 ] && arch_p="wine32:i386"
  dpkg-query -W -f='${Status}' "$arch_p" 2>/dev/null | grep -q "install ok installed" || missing+=("$arch_p")
done

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
# Source entries: libjpeg-turbo is built from Debian's source package.
if ! grep -rqs '^[^#]*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ ; then
  codename="$(. /etc/os-release; echo "${VERSION_CODENAME:-bookworm}")"
  signed=""
  [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] && signed="Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\n%s\n' "$codename" "$signed" \
    | $SUDO tee /etc/apt/sources.list.d/tuner-src.sources >/dev/null
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  [ ${#missing[@]} -gt 0 ] && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# libjpeg-turbo source, fetched once into the build tree.
SRC_DIR="$ROOT/build/deps/src"
if ! ls -d "$SRC_DIR"/libjpeg-turbo-*/ >/dev/null 2>&1; then
  mkdir -p "$SRC_DIR"
  (cd "$SRC_DIR" && apt-get source -qq --download-only libjpeg-turbo >/dev/null 2>&1 || apt-get source --download-only libjpeg-turbo)
  (cd "$SRC_DIR" && dpkg-source -x --no-check ./libjpeg-turbo_*.dsc >/dev/null)
fi

"$ROOT/scripts/wineprefix.sh"
