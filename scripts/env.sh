# Shared environment for the project's Wine runs; sourced by the scripts.
export WINEPREFIX="${TUNER_WINEPREFIX:-$HOME/.wine-tuner32}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Gecko/Mono installer prompts, no crash dialog.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8
