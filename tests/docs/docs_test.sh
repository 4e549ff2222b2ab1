#!/usr/bin/env bash
# The pages that point into the code must not point at nothing:
#   docs/faithfulness.md names a test for every kept quirk and mended fault,
#     and each name must be a test of the test binary (or a file that exists);
#   docs/architecture.md names every folder under src/;
#   every relative link between the pages leads to a page that exists;
#   and no parameterised test is named by a dump of its parameter's bytes
#   (give its case a PrintTo), since ctest and the pages show that name.
# Usage: docs_test.sh SOURCE_DIR TEST_BINARY
set -euo pipefail
root=$(cd "$1" && pwd)
tests=$2
faults=0
fail() { echo "$*" >&2; faults=$((faults + 1)); }

listed=$("$tests" --gtest_list_tests)
while read -r line; do
  fail "a test named by its parameter's bytes (give the case a PrintTo): $line"
done < <(grep -E 'GetParam\(\) = [0-9]+-byte object' <<<"$listed" | sed -E 's/^ +//')

# Suite.Name of every test, without the instantiation's prefix or the case's suffix.
known=$(awk '
  /^[^ ]/ { suite = $1; sub(/\.$/, "", suite); sub(/^.*\//, "", suite) }
  /^  /   { name = $1; sub(/\/.*$/, "", name); print suite "." name }' <<<"$listed" | sort -u)

page="$root/docs/faithfulness.md"
named=0
while read -r item; do
  case $item in
    *.md | *.py | *.sh | *.cpp | *.txt) [ -e "$root/$item" ] || [ -e "$root/tests/$item" ] ||
      fail "faithfulness.md: no file $item" ;;
    Suite.Name) ;;  # the form, named in the page's introduction
    *.\*) grep -q "^${item%.\*}\." <<<"$known" || fail "faithfulness.md: no test suite ${item%.\*}" ;;
    *) named=$((named + 1)); grep -qx "$item" <<<"$known" || fail "faithfulness.md: no test $item" ;;
  esac
done < <(grep -oE '`[A-Za-z0-9_/.*-]+\.[A-Za-z0-9_*]+`' "$page" | tr -d '`' | sort -u)
[ "$named" -ge 20 ] || fail "faithfulness.md: only $named tests named; is the page in its form?"
# Every row of its tables has something in its last column.
while read -r line; do
  fail "faithfulness.md:$line: a row without its test"
done < <(awk -F'|' '/^\| / && !/^\| what/ && NF > 3 && $(NF - 1) ~ /^ *$/ { print NR }' "$page")

while read -r folder; do
  grep -qF "src/$folder/" "$root/docs/architecture.md" || fail "architecture.md does not name src/$folder/"
done < <(cd "$root/src" && find . -mindepth 1 -type d | sed 's|^\./||' | sort)

for doc in "$root"/README.md "$root"/CHANGELOG.md "$root"/docs/*.md; do
  [ -e "$doc" ] || continue
  while read -r target; do
    file=${target%%#*}
    [ -z "$file" ] && continue
    [ -e "$(dirname "$doc")/$file" ] || fail "$(basename "$doc"): link to $target leads nowhere"
  done < <(grep -oE '\]\([^):]+\)' "$doc" | sed -E 's/^\]\(//; s/\)$//')
done

[ "$faults" -eq 0 ] || { echo "docs: $faults faults" >&2; exit 1; }
echo "docs: $named tests named in faithfulness.md, every src/ folder in architecture.md, every link leads somewhere, no test named by bytes"
