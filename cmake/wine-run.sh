#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, prepared on first use: a 32-bit prefix
# and Wine's 32-bit loader, or with --win64 a 64-bit prefix and Wine's 64-bit loader.
# Usage: wine-run.sh [--win64] PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "$1" = "--win64" ]; then
  shift
  export WINEARCH=win64
  # The Debian wine command picks the 32-bit loader whenever it is installed.
  loader=/usr/lib/wine/wine64
  export WINELOADER="$loader"
else
  export WINEARCH=win32
  loader=wine
fi
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.lumenpyx-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.lumenpyx-ready" ]; then
    "$loader" wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.lumenpyx-ready"
  fi
  exec 9>&-
fi
# The first Wine program of a session starts the wineserver and Wine's own services, and they
# keep that program's standard handles open until the server ends, seconds after the program: a
# test runner reading its output waits for them. Started here on /dev/null, they hold nothing.
"$loader" wineboot </dev/null >/dev/null 2>&1
exec "$loader" "$@"
