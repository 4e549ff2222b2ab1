# shellcheck shell=bash
# Sourced by the Windows scripts: Wine, in a prefix of the build tree's own.
#   start_wine   makes the prefix on first use, keeps one Wine server running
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
  wineserver -p >"$work/wineserver.log" 2>&1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; return 1; }
  fi
  wine cmd /c exit >"$work/wine-warm-up.log" 2>&1
}

stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
}
