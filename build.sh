#!/usr/bin/env bash
# Installs what is missing, builds, and runs dosinst.
#   ./build.sh demo   build and run the example installer in this terminal
#   ./build.sh test   build with sanitizers and run every test
#   ./build.sh build  build only (build/ with sanitizers, build-release/ optimised)
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the demo needs (the release build only: no
# test tools, no sanitizers); the tests need the second list too.
# nasm assembles the DOS helper DOSHELP.COM that the build makes.
demo_packages=(cmake g++ make pkg-config libncurses-dev libssl-dev nasm)
test_packages=(libgtest-dev libgmock-dev clang libclang-rt-14-dev tmux lhasa
               jlha-utils attr dash dosbox mtools dosfstools chromium libpng-dev python3-html5lib python3)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

build_tests() {
  cmake -S . -B build -DDOSINST_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build -j"$jobs"
}

build_release() {
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDOSINST_TESTS=OFF >/dev/null
  cmake --build build-release -j"$jobs"
}

run_fuzz_briefly() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DDOSINST_FUZZ=ON -DDOSINST_SANITIZE=ON \
    -DDOSINST_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_targets
  for f in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    corpus="build-fuzz/corpus/$(basename "$f")"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$(basename "$f")"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    echo "fuzzing $(basename "$f") for 20 s"
    "$f" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 "$corpus" >/dev/null 2>"build-fuzz/$(basename "$f").log" \
      || { tail -50 "build-fuzz/$(basename "$f").log"; exit 1; }
  done
}

case "${1:-}" in
  demo)
    install_missing "${demo_packages[@]}"
    build_release
    exec examples/run-demo.sh build-release
    ;;
  test)
    install_missing "${demo_packages[@]}" "${test_packages[@]}"
    build_tests
    (cd build && ctest --output-on-failure -j"$jobs")
    if [ -f tests/fuzz/CMakeLists.txt ]; then run_fuzz_briefly; fi
    ;;
  build)
    install_missing "${demo_packages[@]}" "${test_packages[@]}"
    build_tests
    build_release
    ;;
  *)
    echo "usage: ./build.sh demo|test|build" >&2
    exit 2
    ;;
esac
