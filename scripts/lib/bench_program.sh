# Builds one benchmark program (source this file; set -euo pipefail is the caller's).
#   bench_program TARGET [BUILD_DIR] [BUILD_TYPE]
# configures BUILD_DIR (default $HARVELO_BENCH_BUILD, else build-bench/) with the tests and benchmark programs,
# builds TARGET alone and prints the path of the program (BUILD_DIR/bench/TARGET).
bench_program() {
  local target=$1
  local root; root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  local build=${2:-${HARVELO_BENCH_BUILD:-$root/build-bench}}
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${3:-Release}" -DHARVELO_TESTS=ON >/dev/null
  cmake --build "$build" --target "$target" -j"$(nproc)" >/dev/null
  echo "$build/bench/$target"
}
