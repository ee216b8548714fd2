#!/usr/bin/env bash
# Runs libFuzzer targets for a long time, side by side, under ASan+UBSan,
# and reports per target the executions, the corpus size and the findings.
#
#   tests/fuzz/run-long.sh [-t SECONDS] [-b BUILD_DIR] TARGET... [-- LIBFUZZER_FLAG...]
#
# SECONDS defaults to 600 per target (all targets run at the same time, one
# process each). BUILD_DIR defaults to build-hardening-fuzz beside this
# checkout's top folder; it is configured and built when the targets are
# missing (clang, -DDOSINST_FUZZ=ON -DDOSINST_SANITIZE=ON -DDOSINST_TESTS=OFF).
# Findings (crash-, leak-, timeout-, oom- files) land in
# BUILD_DIR/fuzz-long/TARGET/; the exit status is 1 when there is any.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seconds=600
build="$top/build-hardening-fuzz"
while getopts "t:b:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS] [-b BUILD_DIR] TARGET..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
[ $# -gt 0 ] && shift
extra=("$@")
set -- "${targets[@]}"
if [ $# -eq 0 ]; then
  echo "usage: $0 [-t SECONDS] [-b BUILD_DIR] TARGET..." >&2
  exit 2
fi

missing=()
for t in "$@"; do [ -x "$build/tests/fuzz/$t" ] || missing+=("$t"); done
if [ ${#missing[@]} -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DDOSINST_FUZZ=ON -DDOSINST_SANITIZE=ON \
    -DDOSINST_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j4 --target "${missing[@]}" >/dev/null
fi

# Seeds: tests/fuzz/seeds/TARGET/, and for the script target the scripts at
# the top of tests/fuzz/seeds; the archive target also reads the peer archives.
seeds_of() {
  local t=$1
  [ -d "$here/seeds/$t" ] && echo "$here/seeds/$t"
  case $t in
    fuzz_script) echo "$here/seeds" ;;
    fuzz_archive) [ -d "$top/tests/fixtures/archive/peer" ] && echo "$top/tests/fixtures/archive/peer" ;;
  esac
  return 0
}

max_len_of() {
  case $1 in
    fuzz_archive) echo 16384 ;;
    # The image seeds are 64 KiB; a shorter limit would cut every seed.
    fuzz_fat_image) echo 70000 ;;
    *) echo 4096 ;;
  esac
}

pids=()
for t in "$@"; do
  out="$build/fuzz-long/$t"
  mkdir -p "$out/corpus"
  rm -f "$out/wall"
  # Each target's wall time is kept beside its log: a finding ends a target
  # early, so the wall time says how long it really ran.
  # shellcheck disable=SC2046
  (
    start=$(date +%s)
    "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -max_len="$(max_len_of "$t")" -print_final_stats=1 -artifact_prefix="$out/" ${extra[@]+"${extra[@]}"} \
      "$out/corpus" $(seeds_of "$t") >"$out/log.txt" 2>&1 || true
    echo $(( $(date +%s) - start )) >"$out/wall"
  ) &
  pids+=($!)
done

status=0
for p in "${pids[@]}"; do wait "$p" || true; done

printf '%-20s %14s %8s %9s %8s\n' target executions corpus findings wall_s
for t in "$@"; do
  out="$build/fuzz-long/$t"
  execs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$out/log.txt" | grep -o '[0-9]*$' | tail -1 || true)
  corpus=$(find "$out/corpus" -type f | wc -l)
  findings=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if grep -q 'ERROR: \(AddressSanitizer\|LeakSanitizer\|libFuzzer\)\|runtime error:' "$out/log.txt"; then
    [ "$findings" -eq 0 ] && findings=1
  fi
  wall=$(cat "$out/wall" 2>/dev/null || echo '?')
  printf '%-20s %14s %8s %9s %8s\n' "$t" "${execs:-?}" "$corpus" "$findings" "$wall"
  if [ "$findings" -ne 0 ]; then
    status=1
    echo "  see $out/log.txt" >&2
  fi
done
exit $status
