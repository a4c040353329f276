# Sourced by tools/test. Each peer has a start function that starts it in the
# foreground as a background job, waits until it answers, records its PID and
# exports what the tests need to find it. peers_start runs them all; the
# EXIT trap stops them in reverse order, even when a test fails.

PEER_PIDS=()
PEER_RUN=""

peer_wait_for() {
  local what=$1; shift
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Zeitüberschreitung beim Warten auf $what" >&2
  return 1
}

peer_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

peers_stop() {
  set +e
  local i p
  for ((i=${#PEER_PIDS[@]}-1; i>=0; i--)); do kill "${PEER_PIDS[i]}" 2>/dev/null; done
  for p in "${PEER_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  done
  [ -n "$PEER_RUN" ] && rm -rf "$PEER_RUN"
}

# Peers register here: one start function each, called in order.
PEER_STARTERS=()

peers_start() {
  PEER_RUN=$(mktemp -d /tmp/zt.XXXXXX)
  chmod 755 "$PEER_RUN"
  export ZERANT_PEER_RUN=$PEER_RUN
  trap peers_stop EXIT
  local starter
  for starter in "${PEER_STARTERS[@]}"; do "$starter"; done
}

for peer_file in "$ROOT"/tools/peers/*.sh; do
  if [ -e "$peer_file" ]; then source "$peer_file"; fi
done
unset peer_file
