#!/bin/sh
# Runs Windows programs under Wine in the build folder's private prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]   runs one program
#        wine-run.sh PREFIX --up [KEEPER]      creates the prefix if needed, starts its server and
#                                              services, and with KEEPER (tools/wine-desktop) its
#                                              desktop
#        wine-run.sh PREFIX --down             stops them
# ctest calls --up before the tests and --down after them. Wine's own processes (the server,
# services.exe, ...) inherit the standard streams of whoever starts them: started by a test, they
# would hold ctest's output pipe open until they exit. Started by --up, they hold /dev/null.
prefix=$1
shift
# No Mono or Gecko installer, no menu entries in $HOME, and no debugger on a crash: with winedbg a
# crashed program exits with 0, which would pass a crashed test.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe="
# Wine maps Windows file names to Unix ones in the locale's character set: without UTF-8 a name
# outside ASCII cannot be created at all.
export LC_ALL=C.UTF-8

boot() {
  mkdir -p "$prefix"
  # Several tests may start at once; only one of them creates the prefix.
  flock "$prefix/.boot.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i' </dev/null >/dev/null 2>&1
}

# Wine draws windows on an X display (the web view host's tests open real windows). Without one,
# --up starts a private Xvfb for the run and every program of the run uses it; --down ends it.
display_file="$prefix/.xvfb-display"
pid_file="$prefix/.xvfb-pid"
if [ -z "$DISPLAY" ] && [ -s "$display_file" ] && [ "$1" != "--up" ]; then
  export DISPLAY=":$(cat "$display_file")"
fi

stop_xvfb() {
  if [ -s "$pid_file" ]; then
    kill "$(cat "$pid_file")" 2>/dev/null
  fi
  rm -f "$pid_file" "$display_file"
}

case $1 in
  --up)
    boot
    stop_xvfb
    if [ -z "$DISPLAY" ] && command -v Xvfb >/dev/null 2>&1; then
      Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" </dev/null >/dev/null 2>&1 &
      echo $! >"$pid_file"
      tries=0
      until [ -s "$display_file" ]; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || exit 1
        sleep 0.1
      done
      export DISPLAY=":$(cat "$display_file")"
    fi
    # A fresh server of our own: one left by the boot or an earlier run may not stay up. This one
    # outlives the gaps between tests and ends by itself a minute after the last program if
    # --down never runs (an interrupted ctest).
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    wineserver -p60 </dev/null >/dev/null 2>&1 || exit 1
    # Starts the prefix's services now, with no pipe of ctest's.
    wine wineboot </dev/null >/dev/null 2>&1
    # The desktop process too, which the first test to open a window would otherwise start with
    # its own output; the keeper holds it open until --down and says when it is up.
    if [ -n "$2" ]; then
      ready="$prefix/.desktop-ready"
      rm -f "$ready"
      wine "$2" "Z:$ready" </dev/null >/dev/null 2>&1 &
      tries=0
      until [ -f "$ready" ]; do
        tries=$((tries + 1))
        [ $tries -le 600 ] || exit 1
        sleep 0.1
      done
    fi
    ;;
  --down)
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    stop_xvfb
    exit 0
    ;;
  *)
    [ -f "$prefix/system.reg" ] || boot
    exec wine "$@"
    ;;
esac
