# Sourced by test.sh and first-start.sh: `timed <phase> <command...>` runs the command and,
# when TALLOWFEN_PHASE_LOG names a file, appends "<phase> <wall s> <user s> <sys s>" to it
# (scripts/ci-time.sh prints them).
timed() {
  local name=$1
  shift
  if [[ -z "${TALLOWFEN_PHASE_LOG:-}" ]]; then
    "$@"
    return
  fi
  local TIMEFORMAT="$name %R %U %S"
  { time "$@" 2>&3 3>&-; } 3>&2 2>>"$TALLOWFEN_PHASE_LOG"
}
