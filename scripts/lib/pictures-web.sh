# shellcheck shell=bash
# Sourced by scripts/make-pictures.sh.
# Makes the web page's pictures from real runs:
#   web/first-screen.png           the still picture the page shows before a
#                                  file is chosen: the first screen of a
#                                  headless run on the demo file
#   docs/pictures/web-page.png     the page at 1280 x 720 as it first opens
#   docs/pictures/web-phone.png    the page as a phone shows it, mid-change
#   docs/pictures/web-ended.png    the page after a whole change
# Usage: scripts/make-pictures.sh web [--still-only]
: "${root:?the sourcing script sets root to the repository}"

first_screen "$root/web/first-screen.png"
echo "$root/web/first-screen.png"
[ "${1:-}" = --still-only ] && return 0

site=$("$root/scripts/build-web.sh" | tail -n 1)
# shellcheck source=scripts/lib/playwright.sh
source "$root/scripts/lib/playwright.sh"
modules=$(install_playwright | tail -n 1)
NOCTIVOR_SITE=$site NOCTIVOR_BROWSER_TEST_MODULES=$modules NOCTIVOR_PICTURES="$root/docs/pictures" \
  node "$root/tools/web-pictures/make_web_pictures.mjs"
