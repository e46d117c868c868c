# Shared environment for the project's Wine runs; sourced by the scripts.
export WINEPREFIX="${TUNER_WINEPREFIX:-$HOME/.wine-tuner32}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Gecko/Mono installer prompts, no crash dialog. On a machine without a
# MIDI sequencer device, Wine's ALSA driver (which Wine loads for MIDI beside
# the pulse driver) is left out: it would only probe for the sequencer and
# print the sound library's complaint into the terminal.
if [ -e /dev/snd/seq ]; then
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
else
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winealsa.drv=}"
fi
export LC_ALL=C.UTF-8
