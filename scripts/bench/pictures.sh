#!/usr/bin/env bash
# Speed of the picture normaliser against ImageMagick on the same pictures.
#   scripts/bench/pictures.sh [COUNT] [WORK_DIR]
# Generates COUNT (default 1000) pictures (in WORK_DIR when given, kept; else in a temporary folder) of 1-4 megapixels (40% JPEG, 30% PNG, 15% GIF, 15% BMP),
# normalises them all to 256 x 256 JPEGs on white with harvelo_pictures_bench (one thread), then runs
#   convert FILE -resize 256x256 -background white -gravity center -extent 256x256 -quality 80 OUT
# once per file, and prints both times. The build goes to $HARVELO_BENCH_BUILD (default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
count=${1:-1000}
if [ -n "${2:-}" ]; then
  work=$2  # kept afterwards; a later run reuses its pictures
else
  work=$(mktemp -d /tmp/harvelo-pictures-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
command -v convert >/dev/null || { echo "ImageMagick's convert is missing (scripts/install-deps.sh)"; exit 1; }
source "$root/scripts/lib/bench_program.sh"
bench=$(bench_program harvelo_pictures_bench)

mkdir -p "$work"
if [ ! -d "$work/in" ] || [ "$(ls "$work/in" | wc -l)" -ne "$count" ]; then
  rm -rf "$work/in"
  "$bench" generate "$work/in" "$count"
fi
echo "pictures: $(du -sh "$work/in" | cut -f1) in $work/in"
rm -rf "$work/harvelo" "$work/magick"
mkdir -p "$work/magick"

# Warm the page cache so both sides read from memory.
cat "$work/in"/* >/dev/null

"$bench" run "$work/in" "$work/harvelo"

TIMEFORMAT='%R %U %S'
{ time {
  for f in "$work/in"/*; do
    name=$(basename "$f")
    convert "$f" -resize 256x256 -background white -gravity center -extent 256x256 -quality 80 \
      "$work/magick/${name%.*}.jpg"
  done
}; } 2>"$work/magick.time"
read -r real user sys <"$work/magick.time"
awk -v t="$real" -v u="$user" -v s="$sys" -v n="$count" 'BEGIN {
  printf "imagemagick: %d pictures in %.2f s (%.1f ms each; one process per picture, %.2f s CPU on its own threads)\n",
    n, t, 1000 * t / n, u + s }'
if [ -n "${2:-}" ]; then echo "pictures and outputs kept in $work"; fi
