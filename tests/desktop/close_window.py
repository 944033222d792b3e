#!/usr/bin/env python3
"""Sends WM_DELETE_WINDOW to an X window, as a window manager's close button
does; xdotool only destroys windows. Usage: close_window.py WINDOW (DISPLAY
from the environment)."""
import ctypes
import ctypes.util
import sys

c_display = ctypes.c_void_p
c_window = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", c_display),
        ("window", c_window),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    # XEvent is 24 longs whatever the kind of event.
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = c_display
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [c_display, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [c_display, c_window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XSync.argtypes = [c_display, ctypes.c_int]
x.XCloseDisplay.argtypes = [c_display]


def close(display, window):
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        sys.exit("XSendEvent failed")


def main():
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    close(display, int(sys.argv[1], 0))
    x.XSync(display, 0)
    x.XCloseDisplay(display)


if __name__ == "__main__":
    main()
