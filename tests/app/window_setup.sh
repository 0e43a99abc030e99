# The set-up the runs that look at the program's window share (wine_pages.sh, wine_names.sh,
# wine_process_names.sh, minimized.sh): the Linux helpers under LINUX (send_close_request,
# read_shown_values), Wine's runner, the end-to-end and window helpers, and a fresh working
# directory on a private display over a grey desktop. Sourced once LINUX, XENV and SHOTS are set:
#   source window_setup.sh SHOT_PREFIX
SEND_CLOSE=$LINUX/tests/app/send_close_request
READ_VALUES=$LINUX/tests/app/read_shown_values
WINE_RUN="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/wine_run.sh"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
SHOT_PREFIX=$1
export XENV_DESKTOP=grey
e2e_setup

# start_named_presenter NAME TAG (under Wine, with BIN): idle_process.exe copied to the file name
# NAME and started, and velmora_scripted.exe presenting for it (its process id in
# VELMORA_SCRIPTED_PID), their working directories $WORK/TAG_child and $WORK/TAG_app; returns
# once Main shows 60.00, that is once the capture has named the process. Sets CHILD and APP (the
# two runs' pids here) and CHILD_PID (the process id the program sees).
start_named_presenter() {
  local name=$1 tag=$2 dir="$WORK/$2"
  mkdir -p "${dir}_child" "${dir}_app"
  cp "$BIN/idle_process.exe" "${dir}_child/$name"
  (cd "${dir}_child" && exec "$WINE_RUN" "${dir}_child/$name" >"${dir}_child.out" 2>"${dir}_child.err") &
  CHILD=$!
  PIDS="${PIDS:-} $CHILD"
  wait_until 60 grep -Eq '^[0-9]+' "${dir}_child.out" || fail "$tag: \"$name\" gave no process id within 60 s"
  CHILD_PID=$(tr -d '\r' <"${dir}_child.out" | head -n1)

  (cd "${dir}_app" && VELMORA_SCRIPTED_PID=$CHILD_PID exec "$WINE_RUN" "$BIN/velmora_scripted.exe" \
    >"${dir}_app.out" 2>"${dir}_app.err") &
  APP=$!
  PIDS="$PIDS $APP"
  wait_until 60 program_window || fail "$tag: no window within 60 s"
  window_place
  wait_until 30 main_shows_60 "${tag}_main" ||
    fail "$tag: Main shows $(shown_values "${tag}_main"), not 60.00 60.00: \"$name\" was not named"
}
