#!/usr/bin/env bash
# The shared folder of the end-to-end phases (see e2e.sh).
#
#   fixture.sh prepare WORK FEED_DATA_DIR
#       A fresh WORK: the files to serve (every file of FEED_DATA_DIR and
#       busy.html, a web page that is no feed, where a site may answer in place
#       of its feed) and a free port on 127.0.0.1 for the feed server that
#       each phase starts (session.env).
#   fixture.sh clean WORK
#       Removes WORK unless VANTREL_TEST_KEEP is set.
set -euo pipefail

mode=$1
work=$2

case $mode in
    prepare)
        feeds=$3
        rm -rf "$work"
        mkdir -p "$work/www" "$work/state"
        cp "$feeds"/* "$work/www/"
        printf '<html><body><p>Service unavailable<br></body></html>\n' >"$work/www/busy.html"
        python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print("port=%d" % s.getsockname()[1])' \
            >"$work/session.env"
        echo "e2e: $work prepared, $(cat "$work/session.env")"
        ;;
    clean)
        if [ -n "${VANTREL_TEST_KEEP:-}" ]; then
            echo "e2e: kept $work"
        else
            rm -rf "$work"
        fi
        ;;
    *)
        echo "usage: fixture.sh prepare WORK FEED_DATA_DIR | clean WORK" >&2
        exit 2
        ;;
esac
