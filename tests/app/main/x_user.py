#!/usr/bin/python3
"""Acts as the user on $DISPLAY: taps, keys, the window manager's close and
screenshots, through libX11 and libXtst (ctypes only). Steps come as words:

  wait TITLE N        until a window named TITLE is shown (N of them with
                      that name, 1 by default); the top one is the target
  tap X Y             a tap at X, Y of the target window
  key NAME            a key (an X keysym name, ctrl+q for Control with q)
  type TEXT           the text's keys
  close               the WM_DELETE_WINDOW message to the target
  answer BUTTON OF    the message box's button (0 = first) of OF buttons
  shot FILE           the target window as a PNG file
  gone TITLE N        until fewer than N windows named TITLE are shown, or
                      the window last waited for is no longer shown
  menu                until a pop-up menu is shown; it is the target
  only TITLE N        fails unless exactly N windows named TITLE are shown

Each wait is bounded by $X_USER_SECONDS (60 by default); a step that finds
nothing ends the script with a message."""
import ctypes
import os
import struct
import sys
import time
import zlib

x = ctypes.CDLL("libX11.so.6")
xt = ctypes.CDLL("libXtst.so.6")
vp, ul, ui, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_int
x.XOpenDisplay.restype = vp
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ul
x.XDefaultRootWindow.argtypes = [vp]
x.XInternAtom.restype = ul
x.XInternAtom.argtypes = [vp, ctypes.c_char_p, i]
x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ul)),
                         ctypes.POINTER(ui)]
x.XFetchName.argtypes = [vp, ul, ctypes.POINTER(ctypes.c_char_p)]
x.XSendEvent.argtypes = [vp, ul, i, ctypes.c_long, vp]
x.XSync.argtypes = [vp, i]
x.XFlush.argtypes = [vp]
x.XCloseDisplay.argtypes = [vp]
x.XFree.argtypes = [vp]
x.XStringToKeysym.restype = ul
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [vp, ul]
x.XTranslateCoordinates.argtypes = [vp, ul, ul, i, i, ctypes.POINTER(i), ctypes.POINTER(i), ctypes.POINTER(ul)]
x.XGetImage.restype = vp
x.XGetImage.argtypes = [vp, ul, i, i, ui, ui, ul, i]
x.XGetPixel.restype = ul
x.XGetPixel.argtypes = [vp, i, i]
x.XDestroyImage = None
xt.XTestFakeMotionEvent.argtypes = [vp, i, i, i, ul]
xt.XTestFakeButtonEvent.argtypes = [vp, ui, i, ul]
xt.XTestFakeKeyEvent.argtypes = [vp, ui, i, ul]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", i), ("y", i), ("width", i), ("height", i), ("border_width", i), ("depth", i),
                ("visual", vp), ("root", ul), ("c_class", i), ("bit_gravity", i), ("win_gravity", i),
                ("backing_store", i), ("backing_planes", ul), ("backing_pixel", ul), ("save_under", i),
                ("colormap", ul), ("map_installed", i), ("map_state", i), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", i), ("screen", vp)]


x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(WindowAttributes)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", i), ("serial", ul), ("send_event", i), ("display", vp), ("window", ul),
                ("message_type", ul), ("format", i), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


SECONDS = float(os.environ.get("X_USER_SECONDS", "60"))
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
# A window may go between listing and asking about it: such errors are no
# reason to end.
ErrorHandler = ctypes.CFUNCTYPE(i, vp, vp)
IGNORE_ERRORS = ErrorHandler(lambda d, e: 0)
x.XSetErrorHandler.argtypes = [ErrorHandler]
x.XSetErrorHandler(IGNORE_ERRORS)
root = x.XDefaultRootWindow(display)


def mapped():
    """The mapped top-level windows, bottom to top, as (window, attributes,
    name or None)."""
    found = []
    r, p = ul(), ul()
    kids, count = ctypes.POINTER(ul)(), ui()
    if not x.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(count)):
        return found
    for k in range(count.value):
        w = kids[k]
        name = ctypes.c_char_p()
        attrs = WindowAttributes()
        if not x.XGetWindowAttributes(display, w, ctypes.byref(attrs)) or attrs.map_state != 2:
            continue
        found.append((w, attrs, name.value if x.XFetchName(display, w, ctypes.byref(name)) else None))
    if kids:
        x.XFree(kids)
    return found


def shown(title):
    """The mapped top-level windows named title (None: the pop-up menus),
    bottom to top."""
    if title is None:
        return [w for w, attrs, _ in mapped() if attrs.override_redirect and attrs.width > 20 and attrs.height > 20]
    return [w for w, _, name in mapped() if name == title.encode()]


def failed(what):
    """Ends the script; the screen goes to $X_USER_FAIL_SHOT, and the names
    of the windows shown are said."""
    if os.environ.get("X_USER_FAIL_SHOT"):
        write_png(os.environ["X_USER_FAIL_SHOT"], pixels(root, True))
    sys.exit("x_user: " + what + "; shown: " + ", ".join(window_names()))


def window_names():
    """Each mapped top-level window as NAME WxH+X+Y, bottom to top."""
    return ["%s %dx%d+%d+%d" % ((name or b"?").decode(errors="replace"), a.width, a.height, a.x, a.y)
            for _, a, name in mapped()]


def until(what, test):
    deadline = time.monotonic() + SECONDS
    while True:
        result = test()
        if result:
            return result
        if time.monotonic() > deadline:
            failed(what)
        time.sleep(0.05)


def origin(window):
    ox, oy, child = i(), i(), ul()
    x.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(ox), ctypes.byref(oy), ctypes.byref(child))
    return ox.value, oy.value


def tap(window, px, py):
    ox, oy = origin(window)
    xt.XTestFakeMotionEvent(display, -1, ox + px, oy + py, 0)
    x.XSync(display, 0)
    time.sleep(0.05)
    xt.XTestFakeButtonEvent(display, 1, 1, 0)
    x.XSync(display, 0)
    time.sleep(0.05)
    xt.XTestFakeButtonEvent(display, 1, 0, 0)
    x.XSync(display, 0)


def key(name):
    parts = name.split("+")
    codes = []
    for part in parts:
        sym = x.XStringToKeysym({"ctrl": "Control_L", "shift": "Shift_L"}.get(part, part).encode())
        if not sym:
            sys.exit("x_user: no key " + part)
        codes.append(x.XKeysymToKeycode(display, sym))
    for c in codes:
        xt.XTestFakeKeyEvent(display, c, 1, 0)
    for c in reversed(codes):
        xt.XTestFakeKeyEvent(display, c, 0, 0)
    x.XSync(display, 0)
    time.sleep(0.03)


KEY_NAMES = {" ": "space", ".": "period", "+": "plus", "-": "minus", ",": "comma", "@": "at"}


def type_text(text):
    for ch in text:
        if ch.isupper():
            key("shift+" + ch.lower())
        else:
            key(KEY_NAMES.get(ch, ch))


def pixels(window, own=False):
    """The window's picture as the screen shows it (menus and boxes over it
    included), or with own its own contents only."""
    attrs = WindowAttributes()
    x.XGetWindowAttributes(display, window, ctypes.byref(attrs))
    w, h = attrs.width, attrs.height
    ox, oy = (0, 0) if own else origin(window)
    image = x.XGetImage(display, window if own else root, ox, oy, w, h, 0xFFFFFFFF, 2)
    if not image:
        sys.exit("x_user: no picture of the window")
    rows = []
    for yy in range(h):
        row = []
        for xx in range(w):
            v = x.XGetPixel(image, xx, yy)
            row.append(((v >> 16) & 255, (v >> 8) & 255, v & 255))
        rows.append(row)
    return rows


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
                  chunk(b"IEND", b""))


def button_rows(rows, left):
    """The (top, bottom) of each push button 64 wide at left: two grey
    lines across its width with its face between them."""
    def line(yy):
        return all(sum(rows[yy][xx]) < 600 for xx in range(left + 4, left + 60))

    lines = [yy for yy in range(27, len(rows) - 27) if line(yy)]
    return [(a, b) for a, b in zip(lines, lines[1:]) if 12 <= b - a <= 40]


def answer(window, index, count):
    # The box's buttons are 64 wide, 8 apart, centred in its 240 columns.
    left = (240 - (count * 64 + (count - 1) * 8)) // 2 + index * 72
    # The box's own picture, once it is painted (the same twice running):
    # the window under it has lines of its own.
    last = [None]

    def found():
        now = pixels(window, True)
        settled = now == last[0]
        last[0] = now
        return settled and button_rows(now, left)

    rows = until("no buttons in the message box", found)
    top, bottom = rows[-1]
    tap(window, left + 32, (top + bottom) // 2)


def painted(window):
    """The window's picture once painted: not black, and the same in two
    pictures running."""
    last = [None]

    def settled():
        now = pixels(window)
        same = now == last[0] and any(px != (0, 0, 0) for row in now for px in row)
        last[0] = now
        return same and now

    return until("the window is not painted", settled)


def main(words):
    target = None
    at = 0
    while at < len(words):
        step = words[at]
        if step == "wait":
            title, count = words[at + 1], int(words[at + 2])
            windows = until("no %d windows named %s" % (count, title), lambda: len(shown(title)) >= count and shown(title))
            target = windows[-1]
            at += 3
        elif step == "menu":
            target = until("no menu shown", lambda: shown(None))[-1]
            at += 1
        elif step == "only":
            title, count = words[at + 1], int(words[at + 2])
            if len(shown(title)) != count:
                failed("%d windows named %s, not %d" % (len(shown(title)), title, count))
            at += 3
        elif step == "gone":
            # The window last waited for has gone; a window of the same
            # name may already stand in its place (the next question).
            title, count = words[at + 1], int(words[at + 2])
            until("still %d windows named %s" % (count, title),
                  lambda: len(shown(title)) < count or (target is not None and target not in shown(title)))
            at += 3
        elif step == "tap":
            tap(target, int(words[at + 1]), int(words[at + 2]))
            at += 3
        elif step == "key":
            key(words[at + 1])
            at += 2
        elif step == "type":
            type_text(words[at + 1])
            at += 2
        elif step == "close":
            event = XEvent()
            event.xclient.type = 33
            event.xclient.window = target
            event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x.XSendEvent(display, target, 0, 0, ctypes.byref(event))
            x.XSync(display, 0)
            at += 1
        elif step == "answer":
            answer(target, int(words[at + 1]), int(words[at + 2]))
            at += 3
        elif step == "settle":
            # A window just mapped may not take keys yet: typing waits for
            # its first paint.
            painted(target)
            at += 1
        elif step == "shot":
            name = words[at + 1] if words[at + 1].endswith(".png") else words[at + 1] + ".png"
            write_png(name, painted(target))
            at += 2
        else:
            sys.exit("x_user: unknown step " + step)
    # The server has taken every request before the connection goes.
    x.XSync(display, 0)
    x.XCloseDisplay(display)


if __name__ == "__main__":
    main(sys.argv[1:])
