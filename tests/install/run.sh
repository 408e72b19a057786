#!/usr/bin/env bash
# The user's install, upgrade and uninstall through ./setup.sh, in a temporary
# home, with the installed tracker driven on its own X server. Uses the build/
# tree as it is (setup.sh only checks it), so run it after ./setup.sh --test.
#   tests/install/run.sh
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
repo=$(cd "$here/../.." && pwd)
exec "$repo/tests/e2e/run.sh" "$repo/build/bin" "$here/install_test.py"
