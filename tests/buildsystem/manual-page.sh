#!/usr/bin/env bash
# The manual page of compass-demo documents every option, environment
# setting and interactive command that the program's --help lists, and man
# formats it without a warning.
#   manual-page.sh DEMO MANUAL_PAGE
set -euo pipefail
demo=$1
page=$2
# shellcheck source=tests/buildsystem/checks.sh
source "$(dirname "$0")/checks.sh"

"$demo" --help >"$work/help"
# The page writes a minus as \-.
sed 's/\\-/-/g' "$page" >"$work/page"
options=$(grep -oE -- '(^|[ ,(])--[a-z][a-z-]*' "$work/help" | grep -oE -- '--[a-z-]+' | sort -u)
[ -n "$options" ] || fail "no option found in --help"
for option in $options; do
  grep -qE -- "^\.(B|BI|BR|TP)? ?.*${option}\b" "$work/page" || fail "the manual page lacks $option"
done
for setting in $(grep -oE '^  [A-Z][A-Z_]+' "$work/help"); do
  grep -qxF ".B $setting" "$work/page" || fail "the manual page lacks the setting $setting"
done
commands=$(sed -n '/^commands of --interactive/,/^$/p' "$work/help" | grep -oE '^  [a-z]+' | sort -u)
for command in $commands; do
  grep -qE "^\.(B|BI|BR) $command\b" "$work/page" || fail "the manual page lacks the command $command"
done
echo "options: $(echo $options | wc -w), commands: $(echo $commands | wc -w)"
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man warns: $warnings"
fi
finish "the manual page documents what --help lists"
