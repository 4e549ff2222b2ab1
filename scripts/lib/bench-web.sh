# shellcheck shell=bash
# Sourced by scripts/bench.sh: the web page's benchmark: its total bytes
# (plain and gzip -9), navigation to the first painted frame in headless
# Chromium against a blank page with one canvas (ratio of medians), and the
# tab's CPU while a key is awaited.
# Usage: scripts/bench.sh web   (NOCTIVOR_BENCH_RUNS, NOCTIVOR_BENCH_IDLE_SECONDS,
#   NOCTIVOR_BENCH_OTHER_SITE=DIR: another build of the page in the same rounds)
: "${root:?the sourcing script sets root to the repository}"
"$root/scripts/setup.sh" web
site=$("$root/scripts/build-web.sh" | tail -n 1)

plain=0
packed=0
for file in "$site"/*; do
  plain=$((plain + $(stat -c %s "$file")))
  packed=$((packed + $(gzip -9 -c "$file" | wc -c)))
done
echo "page files: $(ls "$site" | tr '\n' ' ')"
echo "total bytes: $plain plain, $packed gzip -9"

modules=$(install_playwright | tail -n 1)
NOCTIVOR_SITE=$site NOCTIVOR_BROWSER_TEST_MODULES=$modules \
  node "$root/tools/web-bench/web_bench.mjs"
