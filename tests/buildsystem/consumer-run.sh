# Sourced by the build checks that run tests/buildsystem/consumer against an
# installed tree: what it prints, and check_run NAME PROGRAM, which runs it
# and compares (the catalog folder it must report is $catalogs).

expected_run() {
  cat <<OUT
catalogs: $catalogs
legend: [Name] [Version] [Maturity] [Type]
active: 1, attribute code 30
groups: 3
  Version: A: P-A P-A
  Version: B: P-B P-B
  Version: C: P-C
active: 0, attribute code -1
groups: 0
OUT
}

check_run() {  # name program
  local out status=0
  out=$("$2" 2>"$work/$1.err") || status=$?
  if [ "$status" -ne 0 ] || [ "$out" != "$(expected_run)" ]; then
    fail "$1: status $status; output:"
    echo "$out"
    cat "$work/$1.err"
    echo "-- wanted:"
    expected_run
  else
    echo "$1: grouped by version through the installed plug-in"
  fi
}
