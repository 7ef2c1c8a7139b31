#!/bin/sh
# Runs a GTK test program on the current display, or on a private Xvfb when there is none.
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
fi
exec "$@"
