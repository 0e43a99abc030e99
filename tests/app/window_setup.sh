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
