#!/bin/bash
# Creates the project's 32-bit Wine prefix once: no crash dialog, no debugger
# auto-start, code page 1252, unmanaged X windows, sound through the pulse
# driver only, font replacements for the typefaces the forms name, and Wine's
# own Wingdings. A marker file records the settings' version; a complete
# prefix of an earlier version only gets the settings again.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/scripts/env.sh"
MARKER="$WINEPREFIX/.tuner-prefix-v5"
[ -f "$MARKER" ] && exit 0

if ! compgen -G "$WINEPREFIX/.tuner-prefix-v*" >/dev/null; then
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w
fi

REG="$(mktemp --suffix=.reg)"
trap 'rm -f "$REG"' EXIT
cat > "$REG" <<'REGEOF'
REGEDIT4

; Xvfb runs no window manager: unmanaged windows spare Wine's wait for one
; (about two seconds for every hidden or destroyed top-level window).
[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

; Sound goes through a PulseAudio server only: the tests' own server, or the
; user's. Without a server there is no device, never a fallback to a card.
[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="pulse"

; No browser engine and no .NET: Wine would offer to install them, and the
; help viewer (pages stay blank, the contents tree works) would wait for an
; answer.
[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"mshtml"=""
"mscoree"=""

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Auto"="0"
"Debugger"=""

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Nls\CodePage]
"ACP"="1252"
"OEMCP"="437"

[HKEY_CURRENT_USER\Control Panel\International]
"Locale"="00000409"

; Wingdings is Wine's own (see below); an earlier prefix replaced it by a
; font without the forms' symbols.
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Arial Narrow"="Liberation Sans Narrow"
"MS Sans Serif"="Liberation Sans"
"MS Shell Dlg"="Liberation Sans"
"MS Shell Dlg 2"="Liberation Sans"
"System"="Liberation Sans"
"Wingdings"=-
"Verdana"="DejaVu Sans"
"Courier New"="Liberation Mono"
"Lucida Console"="Liberation Mono"
"Times New Roman"="Liberation Serif"
"Tahoma"="DejaVu Sans"
REGEOF
wine regedit /S "$REG" >/dev/null 2>&1
wineserver -w
# Wine's own Wingdings (fonts-wine) has the symbols the forms use at their
# codes (the tuner window's fine-tune arrow), but Wine looks for it only
# among the prefix's fonts.
install -D -m 644 /usr/share/wine/fonts/wingding.ttf "$WINEPREFIX/drive_c/windows/Fonts/wingding.ttf"
rm -f "$WINEPREFIX"/.tuner-prefix-v*
touch "$MARKER"
