#!/bin/sh
# Signals a running game the way other programs do, for the fixture scripts
# of whole-program tests, which start it in the background through
# os.execute (every run finds this script in EH_SIGNAL_GAME):
#
#   os.execute("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID INT 6 TERM >/dev/null 2>&1 &")
#
# The first word is the game's process id ($PPID of the shell os.execute
# starts); each further word in turn:
#   a number      waits so many seconds
#   held          waits until the game's main thread is held in the open of
#                 a named pipe that nobody writes
#   timeout       makes the time of the `timeout` that runs the game (its
#                 parent) run out: it signals the game, then its group
#   any other     the name of a signal sent to the game
#
# SIGINT and SIGQUIT wait until the game no longer ignores them: os.execute
# ignores them until its command has returned, and one sent before would be
# lost however long the game then waits.  Every wait is for what it names,
# never for a fixed time; a game that never gets there is ended by the
# guard of its run.
game=$1
shift

# Whether the game ignores the signal of the bit (2: SIGINT, 4: SIGQUIT):
# the last digits of the mask of ignored signals in its status.
ignores() {
  mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$game/status")
  [ -n "$mask" ] || return 1
  last=${mask#"${mask%??}"}
  [ $((0x$last & $1)) -ne 0 ]
}

# Whether the game's main thread waits in the open of a named pipe for a
# writer.
held_in_pipe() {
  [ "$(cat "/proc/$game/wchan" 2>/dev/null)" = wait_for_partner ]
}

for word in "$@"; do
  case "$word" in
    *[!0-9.]* | '') ;;
    *) sleep "$word"; continue ;;
  esac
  case "$word" in
    held) while ! held_in_pipe; do sleep 0.05; done ;;
    timeout) kill -ALRM "$(cut -d ' ' -f 4 "/proc/$game/stat")" ;;
    INT) while ignores 2; do sleep 0.05; done; kill -INT "$game" ;;
    QUIT) while ignores 4; do sleep 0.05; done; kill -QUIT "$game" ;;
    *) kill "-$word" "$game" ;;
  esac
done
