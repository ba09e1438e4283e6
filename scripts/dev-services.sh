#!/usr/bin/env bash
# Starts or stops a private set of test services for development.
#   scripts/dev-services.sh start DIR   -> then: source DIR/env.sh
#   scripts/dev-services.sh stop DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/services.sh"
case "${1:-}" in
  start) services_start "$2"; echo "source $2/env.sh" ;;
  stop) services_stop "$2" ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
