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
  nasm  # libjpeg-turbo's SIMD decoding, which the skins' pictures need at each start
  wine wine32:i386 xvfb xauth x11-utils
  fonts-liberation fonts-wine fonts-dejavu-core
  imagemagick
  python3-pil  # the build draws the program's pictures with Pillow
  pngcheck  # the crash reporter's screenshot files are checked with it
  # The mail tests' network bed: its namespaces and loopback, a real SMTP
  # server, dnsmasq and the public DNS server's stand-in.
  util-linux iproute2 dnsmasq-base python3 python3-aiosmtpd python3-dnslib
  # The help file is compiled and checked by chmcmd and chmls.
  fp-utils
  # The tests play and record through a private sound server; Wine's pulse
  # driver is a 32-bit client of it.
  pulseaudio pulseaudio-utils libpulse0:i386
  # The 32-bit ALSA library that Wine loads reads the machine's ALSA
  # configuration, whose PulseAudio hook needs the 32-bit plugins; without
  # them it prints its complaints into the terminal of every run.
  libasound2-plugins:i386
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
# Source entries: libjpeg-turbo is built from the distribution's source
# package. Without any deb-src entry, the machine's own package entries are
# repeated as source entries (deb822 stanzas and one-line entries alike), so
# sources come from wherever this machine's packages come from.
SRC_SOURCES=/etc/apt/sources.list.d/tuner-src.sources
SRC_LIST=/etc/apt/sources.list.d/tuner-src.list
apt_files() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$SRC_SOURCES" ] && [ "$f" != "$SRC_LIST" ] && echo "$f"
  done
  return 0
}
# deb822 stanzas: those of type deb that are not disabled, typed deb-src.
# Prints "HAVE-SRC" alone when a stanza already serves sources.
derive_stanzas() {
  awk '
    function flush(   i, n, parts, deb, src) {
      if (count == 0) return
      n = split(types, parts, /[ \t]+/)
      for (i = 1; i <= n; i++) { if (parts[i] == "deb") deb = 1; if (parts[i] == "deb-src") src = 1 }
      if (src && tolower(enabled) != "no") have = 1
      if (deb && tolower(enabled) != "no") {
        out = out (out == "" ? "" : "\n")
        for (i = 1; i <= count; i++) out = out (tolower(lines[i]) ~ /^types:/ ? "Types: deb-src" : lines[i]) "\n"
      }
      count = 0; types = ""; enabled = ""
    }
    FNR == 1 { flush() }
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    {
      lines[++count] = $0
      if (tolower($0) ~ /^types:/) { types = $0; sub(/^[^:]*:[ \t]*/, "", types) }
      if (tolower($0) ~ /^enabled:/) { enabled = $0; sub(/^[^:]*:[ \t]*/, "", enabled); gsub(/[ \t]/, "", enabled) }
    }
    END { flush(); if (have) print "HAVE-SRC"; else printf "%s", out }
  ' "$@"
}
# One-line entries: "deb ..." repeated as "deb-src ...".
derive_lines() {
  awk '
    /^[ \t]*deb-src[ \t]/ { have = 1 }
    /^[ \t]*deb[ \t]/ { line = $0; sub(/deb/, "deb-src", line); out = out line "\n" }
    END { if (have) print "HAVE-SRC"; else printf "%s", out }
  ' "$@"
}
# Writes file (root-owned, as apt wants) when its content differs.
write_if_changed() {
  local file="$1" content="$2"
  if [ -z "$content" ]; then
    return 0
  fi
  if [ ! -f "$file" ] || [ "$(cat "$file")" != "$(printf '%s' "$content")" ]; then
    printf '%s' "$content" | $SUDO tee "$file" >/dev/null
    need_update=1
  fi
}
mapfile -t stanza_files < <(apt_files | grep '\.sources$' || true)
mapfile -t line_files < <(apt_files | grep -v '\.sources$' || true)
stanzas=""; lines=""
[ ${#stanza_files[@]} -gt 0 ] && stanzas="$(derive_stanzas "${stanza_files[@]}"; echo x)" && stanzas="${stanzas%x}"
[ ${#line_files[@]} -gt 0 ] && lines="$(derive_lines "${line_files[@]}"; echo x)" && lines="${lines%x}"
if [ "$stanzas" != $'HAVE-SRC\n' ] && [ "$lines" != $'HAVE-SRC\n' ]; then
  write_if_changed "$SRC_SOURCES" "$stanzas"
  write_if_changed "$SRC_LIST" "$lines"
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
