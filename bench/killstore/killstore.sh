#!/usr/bin/env bash
# Kills a process storing cards 100 times (SIGKILL at a random moment) and
# checks after each kill that no card reported stored is lost and that
# dbfread and the program both read the table.
#   bench/killstore/killstore.sh [build-dir [kills]]   (defaults: build, 100)
set -euo pipefail
cd "$(dirname "$0")/../.."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec "${1:-build}/bench/omr_killstore" --kills "${2:-100}"
