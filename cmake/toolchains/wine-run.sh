#!/bin/sh
# Runs a Windows program of the build under Wine: the cross-compiling emulator of
# mingw-w64-x86_64.cmake.
#
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#   wine-run.sh PREFIX --make-prefix
#
# PREFIX is the Wine prefix, made on first use; --make-prefix only makes it (the build does so
# before any test runs: making a prefix takes longer than a test discovery may wait). Wine's
# diagnostics stay off the output the tests compare.
set -e
WINEPREFIX=$1
shift
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# Marks a prefix made whole (the stamp's name is also in cmake/TavixTesting.cmake). A prefix
# without it, or none at all, is made here: by wineboot, its registry written out when its
# server ends, which is waited for.
made_stamp="$WINEPREFIX/.tavix-prefix-made"
# Wine's server, and the services that the first program of a session starts, would inherit the
# caller's output pipe and hold it open until they end, 3 s after the last program: every test
# discovery would wait that long. So every Wine process started here has every stream detached;
# when no server runs, one is started first, staying 60 s after the last program, and the
# session's services with it. Programs started at the same time wait for all this under a lock.
mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$made_stamp" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w </dev/null >/dev/null 2>&1 9>&-
    : >"$made_stamp"
  fi
  if [ "$1" != --make-prefix ] && wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX/.tavix-session.lock"
if [ "$1" = --make-prefix ]; then
  exit 0
fi
exec wine "$@"
