"""The subjects: the three floors and the programs, and what the probe expects
of each one's window."""

# ----------------------------------------------------------------- subjects

# The floors' window: a 41-pixel strip down the left and two one-pixel lines
# across the top and bottom, 512 wide, H high. Coordinates are window
# coordinates; H is the height (see bench/probe/options.h).
FLOOR_SHAPE = "0,0,41,H 41,0,471,1 41,H-1,471,1"
YELLOW = "255,255,0"
BLUE = "0,0,255"

FLOORS = {
    "xlib_floor": {
        "title": "Xlib floor",
        "height": 214,
        "shape": FLOOR_SHAPE,
        "pixels": ["0,0," + YELLOW, "41,0," + YELLOW],
        "step": "key",
        "step_pixels": ["41,H-1," + YELLOW],
        "step_label": None,
        # No nudge: the wake-ups after one input that changes the window are
        # counted after a key step instead.
        "after": "key space:resized",
    },
    "qt_floor": {
        "title": "Qt floor",
        "height": 214,
        "shape": FLOOR_SHAPE,
        "pixels": ["0,0," + YELLOW, "41,0," + YELLOW],
        "step": "key",
        "step_pixels": ["41,H-1," + YELLOW],
        "step_label": None,
        "after": "key space:resized",
    },
    # The Qt floor's window with the row guide's kinds of widgets in its strip;
    # its drop-down's field is where the row guide's is.
    "widgets_floor": {
        "title": "Widgets floor",
        "height": 214,
        "shape": FLOOR_SHAPE,
        "pixels": ["0,0," + YELLOW, "41,0," + YELLOW],
        "step": "key",
        "step_pixels": ["41,H-1," + YELLOW],
        "step_label": None,
        "idle_click": "10,22",
        "after": "key space:resized",
        # The row guide's mixed use at the same places, waiting only for what
        # the floor's own widgets do: its scroll bar, buttons and chips change
        # nothing, but its list opens and closes and its field takes the text.
        "mixed_use": ["click 7,205", "click 26,55", "click 26,135", "click 26,135", "click 34,22:opened",
                      "click 20,55:closed", "click 10,22", "key ctrl+a", "key 5:changed", "click 32,168"],
    },
}

RED = "255,0,0"
NAVY = "0,0,128"


def centregrid_shape():
    """The centre grid's 87 rectangles: a mark on each column 363 +- 40 n, the
    bracket under each pair, a label box on each mark in three rows (the top
    row's outermost left one at 2), the strip and the toolbar in it."""
    rects = []
    for n in range(10):
        columns = [363] if n == 0 else [363 - 40 * n, 363 + 40 * n]
        foot = 465 if n == 0 else 471 + 3 * n
        rects += [f"{x},0,1,{foot}" for x in columns]
        if n:
            rects.append(f"{columns[0]},{foot},{80 * n + 1},1")
        for top in (16, 238, 460):
            for x in columns:
                left = 2 if (n, x, top) == (9, 3, 16) else x - 2
                rects.append(f"{left},{top},{5 if n == 0 else 4},8")
    rects += ["3,500,721,21", "298,502,133,17"]
    return " ".join(rects)


# What the probe expects of each program's window. These describe the real
# windows and must be kept true to them; --set NAME.KEY=VALUE overrides any
# of them for one run (see README). A program without settings is measured
# for sizes only.
PROGRAMS = {
    "rowguide": {
        "height": 214,
        # Strip and the two lines, as in the floors.
        "shape": FLOOR_SHAPE,
        # Stripe yellow at the strip's corner, line blue where the near line
        # starts.
        "pixels": ["0,0," + YELLOW, "41,0," + BLUE],
        # The vertical scroll bar's down arrow; click = one row more.
        "step": "click",
        "click": "7,205",
        "step_pixels": [],
        # The extent label inside the strip: must change at every step.
        "step_label": "17,111,21,14",
        # The drop-down's text field: idle again with the keyboard focus in it.
        "idle_click": "10,22",
        # Before the idle window after a mixed use, in turn (see MIXED_USE_KINDS): the
        # scroll bar's down arrow, the left nudge (BitBtn1), stay-on-top on and
        # off (BitBtn6), the drop-down's arrow and the row "3" of its list,
        # the field, select all and "5", the red chip.
        "mixed_use": ["click 7,205:resized", "click 26,55:moved", "click 26,135", "click 26,135",
                      "click 34,22:opened", "click 20,55:closed", "click 10,22", "key ctrl+a", "key 5:changed",
                      "click 32,168:changed"],
        # The left nudge, before the wake-ups in the second after it.
        "after": "click 26,55:moved",
        # Before a sweep at N divisions: the field, select all, N typed (see
        # divided_shape for the lines it adds); a divider line is a row.
        "divide": ["click 10,22", "key ctrl+a", "key {n}:changed"],
        "divider": "41,{},471,1",
    },
    "colguide": {
        # H is the extent, here the width: the strip along the bottom and the
        # two upright lines standing on it from row 2. At start the window is
        # one column wider than the strip; that column lies outside the shape.
        "height": 213,
        "shape": "0,480,H,41 0,2,1,478 H-1,2,1,478",
        # Stripe yellow at the strip's corner, the far edge line blue at its top.
        "pixels": ["0,480," + YELLOW, "H-1,2," + BLUE],
        # The horizontal scroll bar's right arrow; click = one column more.
        "step": "click",
        "click": "191,512",
        "step_pixels": [],
        # The extent label in the toolbar: must change at every step.
        "step_label": "80,488,21,14",
        # The drop-down's text field, which has the focus from the start.
        "idle_click": "170,493",
        # As the row guide's: the scroll bar's right arrow (its first step
        # leaves the window's width, one column wider than the strip, as it
        # is), the left nudge, stay-on-top on and off, the list's row "3" (the
        # list opens below the drop-down), the field, "5", the red chip.
        "mixed_use": ["click 191,512:changed", "click 20,494:moved", "click 116,494", "click 116,494",
                      "click 194,493:opened", "click 170,526:closed", "click 170,493", "key ctrl+a",
                      "key 5:changed", "click 152,489:changed"],
        "after": "click 20,494:moved",
        # As the row guide's; a divider line is a column standing on the strip.
        "divide": ["click 170,493", "key ctrl+a", "key {n}:changed"],
        "divider": "{},2,1,478",
    },
    "centregrid": {
        "height": 521,
        "shape": centregrid_shape(),
        # The red centre mark's top, the strip's first yellow and navy, the
        # top "C".
        "pixels": ["363,0," + RED, "3,500," + YELLOW, "8,500," + NAVY, "361,16," + YELLOW],
        # A fixed window: no extent to step, no text field.
        "step": None,
        "step_pixels": [],
        "step_label": None,
        # The left nudge (the window moves under the pointer, which stays),
        # stay-on-top on and off.
        "mixed_use": ["click 305,510:moved", "click 389,510", "click 389,510"],
        "after": "click 305,510:moved",
    },
    "lineguide": {
        "height": 69,
        # The strip (its last two rows lie past the window) and the long line.
        "shape": "0,0,41,69 41,0,624,1",
        # Stripe yellow at the strip's corner, line blue at both its ends.
        "pixels": ["0,0," + YELLOW, "41,0," + BLUE, "664,0," + BLUE],
        # A fixed window: no extent to step, no text field.
        "step": None,
        "step_pixels": [],
        "step_label": None,
        # The up nudge (BitBtn3), stay-on-top on and off, the red chip.
        "mixed_use": ["click 12,23:moved", "click 28,23", "click 28,23", "click 26,8:changed"],
        "after": "click 12,23:moved",
    },
}

# A mixed use is a list of actions done in turn, each waited out and followed
# by the settling time: "click X,Y" (window coordinates, from where the window
# is then) or "key [ctrl+][shift+][alt+]KEYSYM", either of them ending in
# ":EXPECT" for what the action must bring about before the next one starts
# (resized, moved, opened: another window of the program shows, closed: none
# shows any more, changed: the window's pixels or shape). After the last one
# no other window of the program may show. See bench_probe's --use-click.
MIXED_USE_KINDS = {"click": "--use-click", "key": "--use-key"}

EXTENT_FROM, EXTENT_TO = 214, 768

# The division counts the extent is also swept at.
DIVISIONS = (2, 9)


def divided_shape(settings, n):
    """The shape at N divisions: the plain one and the divider lines in use,
    at H/2 - 1 for two parts, else at k (H / N) for k = 1 to N - 1 (the probe's
    H/d*m is H divided by d, remainder dropped, times m)."""
    places = ["H/2-1"] if n == 2 else [f"H/{n}*{k}" for k in range(1, n)]
    return " ".join([settings["shape"]] + [settings["divider"].format(place) for place in places])


def divide_use(settings, n):
    """The actions that set the division count to N before a sweep."""
    return [action.format(n=n) for action in settings["divide"]]

# The programs with an in-process benchmark of their own, NAME_bench.
INPROC_PROGRAMS = ("rowguide", "colguide")
