#!/usr/bin/env bash
# scripts/run as a user meets it on a machine without a display, with an empty home: started
# again and again, each run ended another way. Every start must open the window; after every
# exit nothing the run started may be left and its ports must be free; a start while a run is
# up must say so and leave that run alone.
#   run_twice.sh SCRIPTS_RUN WMCLOSE
set -uo pipefail

run_script=$1
wmclose=$2
service_port=8080
media_port=81

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: scripts/run listens on port $media_port only as root"
  exit 77
fi

tmp=$(mktemp -d)
mkdir -p "$tmp/home"
mkdir -m 700 "$tmp/runtime"
unset DISPLAY WAYLAND_DISPLAY XDG_STATE_HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime"
log="$HOME/.local/state/pelumo/service.log"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Whatever the outcome, nothing of this test outlives it: what a run starts stays in the
# run's process group.
scripts=()
finish() {
  for pid in "${scripts[@]}"; do kill -KILL -- "-$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM

ports_in_use() {
  ss -Htln "( sport = :$service_port or sport = :$media_port )"
}

running() { # pid: alive and not a zombie
  [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat"
}

until_true() { # seconds command...: polls the command until it succeeds or time runs out
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Starts scripts/run in a session of its own, with Ctrl+C not ignored (a job started with &
# ignores it), as from a terminal; sets `pid` and `out`.
start() { # name
  out="$tmp/$1.out"
  setsid env --default-signal=INT "$run_script" >"$out" 2>&1 &
  pid=$!
  scripts+=("$pid")
}

# Waits for the script's exit; sets `status`.
ended() { # pid seconds
  if until_true "$2" eval "! running $1"; then
    wait "$1"
    status=$?
  else
    status=timeout
  fi
}

window_of() { # display: the id of the Pelumo window once it is shown
  local info
  info=$(xwininfo -display "$1" -name Pelumo 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info"
}

display_of() { # output file: the display scripts/run says it started
  sed -n 's/.*under Xvfb on \(:[0-9]*\).*/\1/p' "$1" | grep .
}

shown() { # sets `display` and `window` once the run's window is shown
  display=$(display_of "$out") && window=$(window_of "$display")
}

# Starts a run and waits for its window; sets `pid`, `out`, `display`, `window`, `app`,
# `started` (every process the run started). Returns 1, having said why, if no window opened.
open_window() { # name
  start "$1"
  until_true 300 eval 'shown || ! running "$pid"'
  if ! shown; then
    fail "$1: no Pelumo window opened; scripts/run said:"
    cat "$out"
    return 1
  fi
  started=()
  app=""
  local child command names
  while read -r child command; do
    started+=("$child")
    [ "$command" != pelumo ] || app=$child
  done < <(ps -o pid=,comm= --ppid "$pid")
  names=$(ps -o comm= --ppid "$pid" | LC_ALL=C sort | tr '\n' ' ')
  [ "$names" = "Xvfb pelumo pelumo-service " ] || fail "$1: started '$names'"
}

nothing_left() { # name
  for child in "${started[@]}"; do
    ! running "$child" || fail "$1: left $(ps -o comm= -p "$child") (pid $child) running"
  done
  [ -z "$(ports_in_use)" ] || fail "$1: ports still in use: $(ports_in_use)"
}

if [ -n "$(ports_in_use)" ]; then
  echo "FAIL: ports $service_port and $media_port must be free for scripts/run: $(ports_in_use)"
  exit 1
fi

# A start while a run is up: plainly refused, the first run untouched.
if open_window first; then
  first=$pid
  first_started=("${started[@]}")
  cp "$log" "$tmp/log.before"
  start busy
  ended "$pid" 60
  case $status in 0 | timeout) fail "busy: ended with status $status" ;; esac
  grep -q "already running.*pid $first" "$out" || {
    fail "busy: did not say the first run is up:"
    cat "$out"
  }
  cmp -s -n "$(stat -c %s "$tmp/log.before")" "$tmp/log.before" "$log" \
    || fail "busy: the first run's log was cut"
  for child in "${first_started[@]}"; do
    running "$child" || fail "busy: the first run's $(ps -o comm= -p "$child") ended"
  done
  running "$first" || fail "busy: the first run ended"
  window_of "$display" >/dev/null || fail "busy: the first run's window went away"
  pid=$first
  started=("${first_started[@]}")
  DISPLAY=$display "$wmclose" "$window"
  ended "$pid" 60
  [ "$status" = 0 ] || fail "window closed: scripts/run ended with status $status"
  nothing_left "window closed"
fi

# The service killed while the app runs: started again, said on the terminal and in the
# log, and a request afterwards is answered; the run then still stops everything it started.
if open_window service-dies; then
  service=""
  for child in "${started[@]}"; do
    [ "$(ps -o comm= -p "$child")" != pelumo-service ] || service=$child
  done
  kill -KILL "$service"
  again=""
  restarted() {
    again=$(ps -o pid=,comm= --ppid "$pid" | awk '$2 == "pelumo-service" { print $1 }')
    [ -n "$again" ] && [ "$again" != "$service" ] && [ "$(grep -c listening "$log")" -ge 2 ]
  }
  if until_true 60 restarted; then
    started+=("$again")
    grep -q "pid $service.*starting it again" "$log" || fail "service-dies: no line in the log"
    grep -q "pid $service.*starting it again" "$out" || fail "service-dies: no line on the terminal"
    curl -sS -m 10 -d uid=7 "http://127.0.0.1:$service_port/chk2/" | grep -q 'resultMsg=' \
      || fail "service-dies: the restarted service did not answer"
    running "$app" || fail "service-dies: the app ended"
  else
    fail "service-dies: the service was not started again:"
    cat "$out"
  fi
  kill -TERM "$pid"
  ended "$pid" 60
  [ "$status" = 143 ] || fail "service-dies: scripts/run ended with status $status, not 143"
  nothing_left "service-dies"
fi

# Then each other way a run ends: name, how, the script's status.
while read -r name how expected; do
  open_window "$name" || continue
  case $how in
    term) kill -TERM "$pid" ;;
    ctrl-c) kill -INT -- "-$pid" ;;
    crash) kill -SEGV "$app" ;;
  esac
  ended "$pid" 60
  [ "$status" = "$expected" ] || fail "$name: scripts/run ended with status $status, not $expected"
  nothing_left "$name"
done <<'EOF'
sigterm term 143
ctrl-c ctrl-c 130
app-crash crash 139
EOF

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
