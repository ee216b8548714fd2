# Helpers of the benchmark scripts: wall-clock timing, CPU time and peak
# memory of a process, tmux panes of 80x25, and the result table.
# Sourced by bench/run; needs bash, awk and (for the terminal figures) tmux.

now() { date +%s.%N; }

# Seconds a command takes (its output thrown away).
seconds_of() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || true
  end=$(now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }'
}

# The shortest of N runs: the run least disturbed by the rest of the machine.
best_of() {
  local n=$1 best="" t
  shift
  for _ in $(seq "$n"); do
    t=$(seconds_of "$@")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# The median of N runs: on a machine busy with other work the middle run
# moves least with the load.
median_of() {
  local n=$1 t
  shift
  for _ in $(seq "$n"); do
    t=$(seconds_of "$@")
    echo "$t"
  done | median
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Instructions a command executes (callgrind's count), empty without
# valgrind: a figure the load of the machine does not move.
instructions_of() {
  command -v valgrind >/dev/null || return 0
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}

# The mean of N runs timed together, for runs of a few milliseconds: one
# clock reading before and one after the whole series, so the readings'
# own cost does not count.
mean_of_series() {
  local n=$1 start end
  shift
  start=$(now)
  for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 || true; done
  end=$(now)
  awk -v s="$start" -v e="$end" -v n="$n" 'BEGIN { printf "%.6f", (e - s) / n }'
}

# The mean of N runs: for short runs whose spread is mostly start-up noise.
mean_of() {
  local n=$1 sum=0 t
  shift
  for _ in $(seq "$n"); do
    t=$(seconds_of "$@")
    sum=$(awk -v a="$sum" -v b="$t" 'BEGIN { printf "%.6f", a + b }')
  done
  awk -v s="$sum" -v n="$n" 'BEGIN { printf "%.6f", s / n }'
}

# Peak resident memory of a command in kB (GNU time's %M).
peak_rss_kb() {
  /usr/bin/time -f '%M' -o "$BENCH_WORK/.rss" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$BENCH_WORK/.rss"
}

# User plus system CPU time of a running process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# --- tmux panes on a server of their own (never the user's server)
BENCH_TMUX_SOCKET="dosinst-bench-$$"
btmux() { tmux -L "$BENCH_TMUX_SOCKET" -f /dev/null "$@"; }

# Starts session NAME (80x25) running COMMAND, which should exec the program
# measured so that the pane's process is that program.
pane_start() { btmux new-session -d -x 80 -y 25 -s "$1" "$2"; }
pane_pid() { btmux display-message -p -t "$1" '#{pane_pid}'; }
pane_stop() { btmux kill-session -t "$1" >/dev/null 2>&1 || true; }
panes_end() { btmux kill-server >/dev/null 2>&1 || true; }

# Waits (up to 10 s) until the pane shows TEXT; false when it never does.
pane_wait_for() {
  local session=$1 text=$2
  for _ in $(seq 5000); do
    btmux capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.002
  done
  return 1
}

# --- the table
table_head() {
  printf '%-40s %12s %12s %8s  %-26s %s\n' "benchmark" "ours" "peer" "ratio" "goal" "met?"
  printf '%s\n' "$(printf '%.0s-' $(seq 108))"
}
# row NAME OURS PEER RATIO GOAL MET
table_row() { printf '%-40s %12s %12s %8s  %-26s %s\n' "$@"; }

# ratio A B: A / B with two decimals, "-" when either is missing.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'
}
# yes when the awk condition on a and b holds, else no.
verdict() { awk -v a="$1" -v b="$2" "BEGIN { print (($3) ? \"yes\" : \"no\") }"; }
secs() { awk -v t="$1" 'BEGIN { printf "%.3f s", t }'; }
