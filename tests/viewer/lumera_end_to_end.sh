#!/usr/bin/env bash
# Lumera.exe end to end on the sample export, in a real window on the X display (Xvfb in the
# test run): the window comes up with its title, a screenshot of it is kept in the build folder,
# and a double click on a row makes the hidden Obpack child unpack that document into the fetch
# folder, byte for byte.
# usage: lumera_end_to_end.sh SOURCE_DIR BIN_DIR WORK_DIR
set -euo pipefail
source_dir=$1 bin_dir=$2 work=$3
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export WINEPREFIX="${WINEPREFIX:-$(dirname "$bin_dir")/wineprefix}"
export_dir="$work/export"
screenshot="$(dirname "$work")/lumera-main-window.png"
rm -rf "$work"
mkdir -p "$work"
"$source_dir/scripts/sample-export" "$export_dir" "$bin_dir/Obpack.exe" >/dev/null

# The fetch folder lies in the prefix's temporary folder; start without an old copy.
find "$WINEPREFIX/drive_c/users" -path '*/VOZadu/faktury-leden.csv' -delete 2>/dev/null || true

# A Wine desktop of the screen's size draws the window's frame and lets it come up maximized, as
# under a window manager.
win_lumera="Z:$(printf '%s' "$bin_dir/Lumera.exe" | tr / '\\')"
size=$(xdpyinfo | awk '/dimensions:/ && !done { print $2; done = 1 }')
(cd "$export_dir" && exec "$source_dir/scripts/wine-run" explorer "/desktop=Kelvana,$size" "$win_lumera") &
lumera=$!
trap 'kill $lumera 2>/dev/null || true' EXIT

window=$(timeout 120 xdotool search --sync --onlyvisible --name 'exportu Kelvana' | head -1)
title=$(xdotool getwindowname "$window")
[ "$title" = "Prohlížení exportu Kelvana" ] || { echo "unexpected title: $title"; exit 1; }
sleep 2
import -window root "$screenshot"
echo "screenshot: $screenshot"

# Row 2 (0-based) is the CSV document. The maximized window's client area starts below the
# caption; rows are about 14 pixels high below the list's heading.
xdotool mousemove 60 $((18 + 3 + 20 + 14 * 2 + 7)) click --repeat 2 --delay 80 1

fetched=""
for _ in $(seq 1 60); do
  fetched=$(find "$WINEPREFIX/drive_c/users" -path '*/VOZadu/faktury-leden.csv' 2>/dev/null | head -1)
  [ -n "$fetched" ] && cmp -s "$fetched" "$source_dir/viewer/sample/documents/faktury-leden.csv" && break
  sleep 1
done
[ -n "$fetched" ] || { echo "the document was not fetched"; exit 1; }
cmp "$fetched" "$source_dir/viewer/sample/documents/faktury-leden.csv"
echo "fetched and unpacked: $fetched"

# Close the window with the keyboard; the program and its Wine desktop then end by themselves.
xdotool key alt+F4
for _ in $(seq 1 30); do
  kill -0 $lumera 2>/dev/null || break
  sleep 1
done
if kill -0 $lumera 2>/dev/null; then
  echo "Lumera did not end after its window was closed"
  exit 1
fi
