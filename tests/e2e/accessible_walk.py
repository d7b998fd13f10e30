#!/usr/bin/python3
"""Walks the AT-SPI tree of one window of a running program, as a screen reader reads it, writes the tree
as text and checks it.

    accessible_walk.py --pid PID --window TITLE --dump FILE [--timeout S] [checks...]

Checks (each failure is one line on stderr, and the exit code is 1):
  always          every control in the window has a name; a drop-down list is named by the caption it is
                  labelled by and reads its choice as its value (text); the window, and every other window of
                  the program on the screen, reads as a frame or a dialog, and nothing inside a window does;
                  every picture has a name; a row's hidden check cell reads as a check, not as its text "True"
  --outcome TEXT  a cell of a list or tree has TEXT in its description
  --trim          the trim bar's two handles read as sliders named Start and End whose value reads as a time
  --set-start S   (with --trim) a screen reader sets the Start slider to S seconds: the selected row's start
                  cell then reads that time
"""

import argparse
import re
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

R = Atspi.Role
# What a user works with: each must be named.
CONTROLS = {
    R.PUSH_BUTTON: "push button",
    R.TOGGLE_BUTTON: "toggle button",
    R.CHECK_BOX: "check box",
    R.RADIO_BUTTON: "radio button",
    R.COMBO_BOX: "combo box",
    R.TEXT: "text",
    R.ENTRY: "entry",
    R.PASSWORD_TEXT: "password text",
    R.SPIN_BUTTON: "spin button",
    R.SLIDER: "slider",
    R.PROGRESS_BAR: "progress bar",
    R.LIST: "list",
    R.LIST_BOX: "list box",
    R.TREE: "tree",
    R.TREE_TABLE: "tree table",
    R.TABLE: "table",
}
WINDOW_ROLES = {R.FRAME, R.DIALOG}
# Windows of their own that are not windows a user works in.
PASSING_WINDOWS = {R.TOOL_TIP, R.POPUP_MENU, R.MENU, R.WINDOW}
# The cells of a list are its content, not controls; the walk reads them only for descriptions.
CELL_ROLES = {R.TABLE_CELL, R.TABLE_COLUMN_HEADER, R.TABLE_ROW_HEADER, R.LIST_ITEM, R.TREE_ITEM}
# The toolkit-neutral getters are all this walk needs; their newer names are not in every release.
warnings.simplefilter("ignore", DeprecationWarning)
TIME = re.compile(r"\b\d{1,2}:\d{2}(:\d{2})?(\.\d+)?\b")


def safe(call, default=None):
    try:
        return call()
    except Exception:  # an object gone while it was read, or an interface it lacks
        return default


def states_of(obj):
    states = safe(obj.get_state_set)
    if states is None:
        return set()
    return {s for s in (Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE, Atspi.StateType.FOCUSED,
                        Atspi.StateType.ENABLED, Atspi.StateType.FOCUSABLE, Atspi.StateType.SELECTED,
                        Atspi.StateType.CHECKED)
            if states.contains(s)}


def labels_of(obj):
    """The names of the objects obj is labelled by."""
    names = []
    for relation in safe(obj.get_relation_set, []) or []:
        if relation.get_relation_type() != Atspi.RelationType.LABELLED_BY:
            continue
        for i in range(relation.get_n_targets()):
            name = safe(relation.get_target(i).get_name, "")
            if name:
                names.append(name)
    return names


def value_text(obj):
    """What a slider's or bar's value reads as: its value text where the toolkit gives one, else its
    number."""
    value = safe(obj.get_value_iface)
    if value is None:
        return None
    text = safe(value.get_text, "") or ""
    number = safe(value.get_current_value)
    return text if text else (None if number is None else f"{number:g}")


def own_name(obj):
    """The name a screen reader speaks for the control: its name, or its label when it has no name."""
    name = safe(obj.get_name, "") or ""
    labels = labels_of(obj)
    return name or (labels[0] if labels else "")


def text_of(obj):
    """The text of an object with the Text interface, None without one."""
    text = safe(obj.get_text_iface)
    if text is None:
        return None
    return safe(lambda: text.get_text(0, -1), "") or ""


class Walk:
    def __init__(self, out):
        self.out = out
        self.nodes = []  # (depth, object, role, name, description)

    def visit(self, obj, depth=0, seen=None):
        seen = set() if seen is None else seen
        key = safe(lambda: obj.path, None) or id(obj)
        if key in seen or depth > 40:
            return
        seen.add(key)
        role = safe(obj.get_role, R.INVALID)
        name = safe(obj.get_name, "") or ""
        description = safe(obj.get_description, "") or ""
        self.nodes.append((depth, obj, role, name, description))
        line = f"{'  ' * depth}[{safe(obj.get_role_name, '?')}] name={name!r}"
        if description:
            line += f" description={description!r}"
        labels = labels_of(obj)
        if labels:
            line += f" labelled-by={labels!r}"
        value = value_text(obj)
        if value is not None and role in (R.SLIDER, R.PROGRESS_BAR, R.SCROLL_BAR, R.SPIN_BUTTON):
            line += f" value={value!r}"
        if role == R.COMBO_BOX:
            line += f" value={text_of(obj)!r}"
        states = sorted(s.value_nick for s in states_of(obj))
        if states:
            line += f" states={','.join(states)}"
        self.out.append(line)
        for i in range(safe(obj.get_child_count, 0) or 0):
            child = safe(lambda: obj.get_child_at_index(i))
            if child is not None:
                self.visit(child, depth + 1, seen)


def find_application(pid, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(safe(desktop.get_child_count, 0) or 0):
            app = safe(lambda: desktop.get_child_at_index(i))
            if app is not None and safe(app.get_process_id) == pid:
                return app
        time.sleep(0.5)
    return None


def showing(obj):
    return Atspi.StateType.SHOWING in states_of(obj) or Atspi.StateType.VISIBLE in states_of(obj)


def find_window(app, title, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for i in range(safe(app.get_child_count, 0) or 0):
            window = safe(lambda: app.get_child_at_index(i))
            if window is not None and safe(window.get_name) == title and showing(window):
                return window
        time.sleep(0.5)
    return None


def check_windows(app, failures):
    for i in range(safe(app.get_child_count, 0) or 0):
        window = safe(lambda: app.get_child_at_index(i))
        if window is None or not showing(window):
            continue
        role = safe(window.get_role, R.INVALID)
        if role not in WINDOW_ROLES and role not in PASSING_WINDOWS:
            failures.append(f"window {safe(window.get_name, '')!r} reads as "
                            f"{safe(window.get_role_name, '?')!r}, not as a frame or a dialog")


def check_names(walk, failures):
    for depth, obj, role, name, _ in walk.nodes:
        if depth == 0:
            continue
        if role == R.COMBO_BOX:
            labels = labels_of(obj)
            if not name or name not in labels:
                failures.append(f"combo box {name!r} is not named by its caption (labelled by {labels!r})")
            elif text_of(obj) is None:
                failures.append(f"combo box {name!r} does not read its choice as its value")
        elif role in CONTROLS and not own_name(obj):
            failures.append(f"{CONTROLS[role]} without a name (description {walk_description(obj)!r})")
        elif role == R.IMAGE and not name:
            failures.append(f"picture without a name in {parent_name(obj)!r}")
        elif role in WINDOW_ROLES:
            failures.append(f"{name!r} inside the window reads as {safe(obj.get_role_name, '?')!r}")
        elif role in CELL_ROLES and name == "True":
            failures.append("a row's check cell reads as its text 'True', not as a check")


def parent_name(obj):
    parent = safe(obj.get_parent)
    return "" if parent is None else (safe(parent.get_name, "") or safe(parent.get_role_name, "?"))


def walk_description(obj):
    return safe(obj.get_description, "") or ""


def check_outcome(walk, text, failures):
    cells = [d for _, _, role, _, d in walk.nodes if role in CELL_ROLES and text in d]
    if not cells:
        failures.append(f"no row of a list has {text!r} in its description")


def check_trim(walk, failures):
    sliders = [(obj, name) for _, obj, role, name, _ in walk.nodes if role == R.SLIDER]
    for handle in ("Start", "End"):
        found = [(obj, name) for obj, name in sliders if re.search(rf"\b{handle}\b", name, re.I)]
        if not found:
            failures.append(f"trim bar: no slider named {handle!r} "
                            f"(sliders: {[name for _, name in sliders]!r})")
            continue
        obj, name = found[0]
        # The value's own text where the toolkit gives one; Qt 6.4 gives numbers only, so the time may
        # stand in the description or after the name ("Start 00:01:05").
        readings = [value_text(obj) or "", walk_description(obj), name]
        text = safe(obj.get_text_iface)
        if text is not None:
            readings.append(safe(lambda: text.get_text(0, -1), "") or "")
        if not any(TIME.search(r) for r in readings):
            failures.append(f"trim bar: slider {name!r} does not read its value as a time "
                            f"(value text, description, name, text: {readings!r})")


def set_start(walk, seconds, failures):
    """Sets the Start slider as a screen reader does and reads the selected row's start cell back."""
    sliders = [obj for _, obj, role, name, _ in walk.nodes
               if role == R.SLIDER and re.search(r"\bStart\b", name, re.I)]
    tables = [obj for _, obj, role, _, _ in walk.nodes if role in (R.TREE_TABLE, R.TABLE, R.TREE)]
    if not sliders or not tables:
        failures.append("set-start: no Start slider or no list")
        return
    value = safe(sliders[0].get_value_iface)
    table = safe(tables[0].get_table_iface)
    if value is None or table is None:
        failures.append("set-start: the slider has no value or the list no table")
        return
    rows = safe(table.get_selected_rows, []) or []
    if len(rows) != 1:
        failures.append(f"set-start: {len(rows)} rows selected, not one")
        return
    value.set_current_value(float(seconds))
    wanted = f"{seconds // 3600:02d}:{seconds % 3600 // 60:02d}:{seconds % 60:02d}"
    for _ in range(20):
        column = next((c for c in range(safe(table.get_n_columns, 0) or 0)
                       if safe(lambda: table.get_column_description(c)) == "Start Time"), 4)
        cell = safe(lambda: table.get_accessible_at(rows[0], column))
        got = safe(cell.get_name, "") if cell is not None else ""
        if got == wanted:
            return
        time.sleep(0.25)
    failures.append(f"set-start: the selected row's start reads {got!r} after the slider was set to {wanted}, "
                    f"and the slider reads {value_text(sliders[0])!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--outcome")
    parser.add_argument("--trim", action="store_true")
    parser.add_argument("--set-start", type=int)
    args = parser.parse_args()

    app = find_application(args.pid, args.timeout)
    if app is None:
        print(f"FAIL: program {args.pid} is not on the accessibility bus", file=sys.stderr)
        return 1
    window = find_window(app, args.window, args.timeout)
    if window is None:
        print(f"FAIL: no window {args.window!r} on the screen", file=sys.stderr)
        return 1
    out = []
    walk = Walk(out)
    walk.visit(window)
    with open(args.dump, "w", encoding="utf-8") as dump:
        dump.write("\n".join(out) + "\n")

    failures = []
    if args.trim:
        check_trim(walk, failures)
        if args.set_start is not None:
            set_start(walk, args.set_start, failures)
    else:
        check_windows(app, failures)
        check_names(walk, failures)
        if args.outcome:
            check_outcome(walk, args.outcome, failures)
    for failure in failures:
        print(f"FAIL: {args.window}: {failure}", file=sys.stderr)
    print(f"{args.window}: {len(walk.nodes)} objects walked, {len(failures)} faults; tree in {args.dump}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
