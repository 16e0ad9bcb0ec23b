#!/bin/sh
# Runs a window test program under a private X server (1280x1024, 24-bit), with GTK on its X11
# backend, without the accessibility bus and with GTK's settings in memory (no session bus
# here). Listing the tests needs no display.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
