#!/usr/bin/env bash
# Benchmark of Obpack under wine64 (not a test): the time of "Obpack -c" then "-d" on a tree of
# 2,000 small files and on one 64 MB file, as ratios against copying the same data with the
# platform's own "xcopy /e /i" under the same Wine in the same run, and the peak memory of
# Obpack for a 1 MB and a 64 MB file. Every round trip is checked byte for byte.
#
# Usage: bench/packer_bench.sh [BUILD_DIR]   (default build/win64; Obpack is built if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win64}
if [ ! -f "$build/bin/Obpack.exe" ]; then
  [ -f "$build/build.ninja" ] || cmake --preset win64 -B "$build" >/dev/null
  cmake --build "$build" --target Obpack
fi
obpack="$build/bin/Obpack.exe"
export WINEPREFIX="$PWD/$build/wineprefix"
work="$PWD/$build/packer-bench"
rm -rf "$work"
mkdir -p "$work"

windows_path() { echo "Z:$(echo "$1" | tr / '\\')"; }
# Wall-clock seconds of one command. Its console output goes to a file: Wine makes every write
# to /dev/null slow, which would swamp the figures.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/console.txt"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
# Peak resident memory in KB of one Wine process (each Windows process is one Linux process).
peak_kb() { /usr/bin/time -f '%M' -o "$work/peak.txt" "$@" >"$work/console.txt" || true; tail -1 "$work/peak.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
xcopy_tree() { scripts/wine-run xcopy /e /i /q "$(windows_path "$1")" "$(windows_path "$2")"; }

# Keep one wineserver alive for the whole run, so that no timing includes its start-up.
/usr/lib/wine/wineserver64 -p 60 || true
scripts/wine-run "$obpack" >/dev/null || true

make_small_tree() {
  local dir n
  for dir in $(seq -w 1 20); do
    mkdir -p "$1/folder$dir"
    for n in $(seq -w 1 100); do
      # 200 to 6,000 bytes of text that compresses, as office documents do.
      head -c $((200 + (10#$dir * 100 + 10#$n) * 37 % 5800)) "$work/text.src" >"$1/folder$dir/doc$n.txt"
    done
  done
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# Measures copy, pack and unpack of one source tree, best of three rounds against the noise of
# a shared machine; prints a line with the ratios. Every round is checked byte for byte.
measure() {
  local label=$1 source=$2 round copy_s="" pack_s="" unpack_s=""
  for round in 1 2 3; do
    rm -rf "$work/copy" "$work/packed"
    copy_s=$(min "$(seconds xcopy_tree "$source" "$work/copy")" "$copy_s")
    cp -a "$source" "$work/packed"
    pack_s=$(min "$(seconds scripts/wine-run "$obpack" -c "$(windows_path "$work/packed")")" "$pack_s")
    unpack_s=$(min "$(seconds scripts/wine-run "$obpack" -d "$(windows_path "$work/packed")")" "$unpack_s")
    diff -r "$source" "$work/packed" >/dev/null || { echo "bench: $label did not round-trip" >&2; exit 1; }
    diff -r "$source" "$work/copy" >/dev/null || { echo "bench: $label copy differs" >&2; exit 1; }
  done
  printf '%-28s copy %6.2f s   pack %6.2f s (%sx copy)   unpack %6.2f s (%sx copy)\n' \
    "$label" "$copy_s" "$pack_s" "$(ratio "$pack_s" "$copy_s")" "$unpack_s" "$(ratio "$unpack_s" "$copy_s")"
}

{ for i in $(seq 1 20000); do echo "Radek $i: smlouva, faktura, dodaci list, objednavka $((i * 7919 % 1000))"; done; } >"$work/text.src"
make_small_tree "$work/small"
mkdir -p "$work/large"
{ cat "$work/text.src"; head -c 1000000 /dev/urandom; } >"$work/mixed.src"
while [ "$(stat -c %s "$work/large/big.bin" 2>/dev/null || echo 0)" -lt $((64 << 20)) ]; do
  cat "$work/mixed.src" >>"$work/large/big.bin"
done
truncate -s $((64 << 20)) "$work/large/big.bin"

echo "Obpack benchmark under $(/usr/lib/wine/wine64 --version), times (best of 3) include Wine's process start-up"
measure "2,000 small files ($(du -sb "$work/small" | cut -f1) B)" "$work/small"
measure "one 64 MB file" "$work/large"

for size_mb in 1 64; do
  mkdir -p "$work/mem$size_mb"
  head -c $((size_mb << 20)) "$work/large/big.bin" >"$work/mem$size_mb/file.bin"
  pack_kb=$(peak_kb scripts/wine-run "$obpack" -c "$(windows_path "$work/mem$size_mb")")
  unpack_kb=$(peak_kb scripts/wine-run "$obpack" -d "$(windows_path "$work/mem$size_mb")")
  printf 'peak memory, %2d MB file:    pack %6d KB   unpack %6d KB\n' "$size_mb" "$pack_kb" "$unpack_kb"
done
printf 'peak memory, usage text only: %6d KB (Wine itself)\n' "$(peak_kb scripts/wine-run "$obpack")"
rm -rf "$work"
