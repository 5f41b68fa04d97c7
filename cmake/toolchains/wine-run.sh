#!/bin/sh
# Runs a Windows program of the build under Wine: the cross-compiling emulator of
# mingw-w64-x86_64.cmake.
#
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#
# PREFIX is the Wine prefix (created on first use). Wine's diagnostics stay off the output the
# tests compare.
set -e
WINEPREFIX=$1
shift
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# Wine's server, and the services that the first program of a session starts, would inherit the
# caller's output pipe and hold it open until they end, 3 s after the last program: every test
# discovery would wait that long. So when no server runs, one is started first, with every
# stream detached and staying 60 s after the last program, and the session's services with it;
# programs started at the same time wait for that under a lock.
if [ -d "$WINEPREFIX" ]; then
  (
    flock 9
    if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
      wineboot </dev/null >/dev/null 2>&1 9>&- || true
    fi
  ) 9>"$WINEPREFIX/.tavix-session.lock"
fi
exec wine "$@"
