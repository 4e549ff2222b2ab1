#!/usr/bin/env bash
# Only the application (src/app/) reads the process's environment and speaks
# to the user: every other file is given typed settings and returns what
# happened, so that a setting is checked once and every note goes through the
# one place that applies --quiet, the message box and the quoting. The
# platform's words are facts and DOS messages: what to do is the app's to say.
# Usage: surroundings_test.sh SRC_DIR
set -euo pipefail
src=$(cd "$1" && pwd)

# What reading the environment and writing to standard error look like in code
# (handing `environ` whole to a child program, as the file chooser does, is no
# reading of it).
readonly environment_pattern='getenv|settings::Environment|"app/settings/environment\.h"'
# (a child program's standard error sent elsewhere is no writing to it).
readonly stderr_pattern='[^_[:alnum:]]stderr[^_[:alnum:]]|std::cerr|std::clog|[^_[:alnum:]]perror[[:space:]]*\(|(write|dprintf)[[:space:]]*\([[:space:]]*(STDERR_FILENO|2[[:space:]]*,)'

# What advice to the user looks like in a string literal.
readonly advice_pattern='again|remove it|run noctivor|close it|(^|[^[:alnum:]])try([^[:alnum:]]|$)|use -|--create|can check'

faults=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  case $rel in app/*) continue ;; esac
  # The code alone: comments may name what they like.
  code=$(sed -e 's://.*$::' "$file")
  if found=$(grep -nE " $environment_pattern" <<<" $code"); then
    echo "$rel reads the environment, which only src/app/ reads: $found" >&2
    faults=$((faults + 1))
  fi
  if found=$(grep -nE " ?($stderr_pattern)" <<<"$code"); then
    echo "$rel writes to standard error, where only src/app/ speaks: $found" >&2
    faults=$((faults + 1))
  fi
  case $rel in
    platform/*)
      if found=$(grep -noE '"([^"\\]|\\.)*"' <<<"$code" | grep -iE "$advice_pattern"); then
        echo "$rel advises the user, which only src/app/ does: $found" >&2
        faults=$((faults + 1))
      fi
      ;;
  esac
done < <(find "$src" -name '*.h' -o -name '*.cpp' -o -name '*.cpp.in' | sort)

if [ $faults -ne 0 ]; then
  echo "$faults file(s) read the environment, write notes or advise outside src/app/" >&2
  exit 1
fi
echo "only src/app/ reads the environment, writes to standard error and advises"
