# Sourced by the tests of tools/: a run of the check under test ($check).

# Runs the check with the given arguments: its report in $out, its exit code
# in $code.
run_check() {
  set +e
  out="$(bash "$check" "$@" 2>&1)"
  code=$?
  set -e
}

# Ends the test with a failure unless the last run failed (exit code 1) and
# what its report named, `found`, is `expected`; `what` names the run.
expect_named() {
  local what="$1" found="$2" expected="$3"
  if [ "$code" -ne 1 ] || [ "$found" != "$expected" ]; then
    echo "FAIL ($what): exit code $code (1 expected); named:" >&2
    echo "$found" >&2
    echo "expected:" >&2
    echo "$expected" >&2
    echo "report:" >&2
    echo "$out" >&2
    exit 1
  fi
}
