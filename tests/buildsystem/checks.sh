# Sourced by the build checks: a scratch folder $work removed at exit, `fail`
# to record a failed check and go on, `finish` to end with the verdict.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {  # finish MESSAGE-ON-SUCCESS
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
}
