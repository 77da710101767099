#!/usr/bin/env bash
# The screenshots of the HTML run report for docs/: the sample (examples/dm_sample.py, 8 files)
# and 2 400 files (tests/batch/many_sheets.py) corrected by the native ostrand-batch with
# --report, rendered by headless Chromium (installed with apt-get when missing) in a fresh, empty
# profile, with no network.
#   tests/batch/take_report_screenshot.sh [<native build dir>]     (default: build/native)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib.sh"
build=$(cd "${1:-$root/build/native}" && pwd)
ostrand_need_packages chromium fonts-ipafont-gothic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shoot <html> <png> <height>: the top of the page, 1100 pixels wide.
shoot() {
  rm -rf "$work/profile"
  mkdir "$work/profile"
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --hide-scrollbars --window-size="1100,$3" \
    --screenshot="$2" "file://$1" >/dev/null 2>&1
}

# correct <folder>: the folder's in/ with its sample.par into out/, the report beside them.
correct() {
  local status=0
  (cd "$1" && "$build/bin/ostrand-batch" --in in --out out --par sample.par \
     --year 6 --month 5 --number 関公第１２３号 --org 株式会社見本測量 --quiet \
     --report "$1/report.html" >/dev/null) || status=$?
  [ "$status" -eq 4 ] || { echo "ostrand-batch exited $status, not 4" >&2; exit 1; }
}

python3 "$root/examples/dm_sample.py" "$work/sample" >/dev/null
correct "$work/sample"
shoot "$work/sample/report.html" "$work/report.png" 1640
python3 "$root/tests/batch/many_sheets.py" "$work/many" 2>/dev/null
correct "$work/many"
shoot "$work/many/report.html" "$work/report-2400.png" 2000
mkdir -p "$root/docs"
cp "$work/report.png" "$root/docs/report.png"
cp "$work/report-2400.png" "$root/docs/report-2400.png"
echo "docs/report.png docs/report-2400.png"
