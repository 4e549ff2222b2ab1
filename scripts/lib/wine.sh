# shellcheck shell=bash
# Sourced by the Windows scripts: Wine, in a prefix of the build tree's own.
#   start_wine   makes the prefix on first use (booted with an X display),
#                keeps one Wine server running
#                for the caller's whole run (so no program pays Wine's start),
#                and starts the services a program's first start brings up
#   stop_wine    ends that server and every Wine process of the prefix
# Wine's standard output and error go to files, never to a pipe read to its
# end: the services it starts inherit them and hold them open. Wine's menu
# builder is off: it would copy Start menu entries and file types into the
# desktop of the user running the scripts. Expects `root` and `work` (a
# scratch folder).
: "${root:?the sourcing script sets root to the repository}"
: "${work:?the sourcing script sets work to a scratch folder}"
export WINEPREFIX="$root/build/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

start_wine() {
  mkdir -p "$WINEPREFIX"
  [ -f "$WINEPREFIX/system.reg" ] || wine_boot_prefix || return 1
  if ! wineserver -p >"$work/wineserver.log" 2>&1; then
    # Most often a server another script left running in this prefix, which
    # says nothing of itself.
    echo "$(basename "$0"): cannot start a Wine server for $WINEPREFIX; one still running there is ended by" \
      "WINEPREFIX=$WINEPREFIX wineserver -k $(head -c 300 "$work/wineserver.log")" >&2
    return 1
  fi
  wine cmd /c exit >"$work/wine-warm-up.log" 2>&1
}

# A prefix first booted without an X display can never open a window
# afterwards, so its first boot gets one: the caller's, or a virtual X server
# of its own for the boot alone.
wine_boot_prefix() {
  local display=${DISPLAY:-} xvfb=""
  if [ -z "$display" ]; then
    rm -f "$work/boot-display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/boot-display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/boot-display" ] && break; sleep 0.05; done
    display=":$(head -1 "$work/boot-display")"
  fi
  local status=0
  DISPLAY=$display wineserver -p >"$work/wineserver.log" 2>&1
  DISPLAY=$display wineboot -i >"$work/wineboot.log" 2>&1 || status=$?
  # The boot's own Wine processes end before its server does.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  [ "$status" -eq 0 ] || { cat "$work/wineboot.log" >&2; return 1; }
}

stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
}
