#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the 64-bit prefix that scripts/test.sh makes
# for the test run (VELMORA_WINEPREFIX, else WINEPREFIX). The program's exit status is this
# script's. Used as the cross-compiling emulator, so ctest runs the Windows tests through it.
#
#   wine_run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
prefix=${VELMORA_WINEPREFIX:-${WINEPREFIX:-}}
if [ -z "$prefix" ] || [ ! -f "$prefix/system.reg" ]; then
  echo "wine_run.sh: no Wine prefix; run through scripts/test.sh or set VELMORA_WINEPREFIX" \
    "to a prefix made with tests/support/wine_prefix.sh" >&2
  exit 2
fi
export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine (nothing here needs them, and Wine would offer to install them), and no
# debugger: a program that crashes ends at once instead of waiting in one.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# The Linux build's GPU library (scripts/env.sh) means nothing to a Windows program, whose own is
# beside it; VELMORA_WIN_GPU_LIB names another one for it.
if [ -n "${VELMORA_WIN_GPU_LIB:-}" ]; then
  export VELMORA_GPU_LIB=$VELMORA_WIN_GPU_LIB
else
  unset VELMORA_GPU_LIB
fi
exec wine "$@"
