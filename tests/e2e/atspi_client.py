#!/usr/bin/python3
"""What a screen reader sees of a program on the accessibility bus.

  atspi_client.py check          whether the client library is there
  atspi_client.py listen OUT      records text changes and caret moves, one per line, until ended
  atspi_client.py tree PID        prints each object: role, name, states, actions
  atspi_client.py press PID NAME  runs the first action of the shown object named NAME
  atspi_client.py place PID NAME  where the shown object named NAME is: on the screen, then in its
                                 window (x y width height each)
  atspi_client.py text PID        the text object: name, and for offsets given on stdin the word
"""
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The per-interface getters this uses are the ones every libatspi version has.
warnings.simplefilter("ignore", DeprecationWarning)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    sys.exit(f"no application of process {pid} on the bus")


def walk(node, depth=0):
    yield node, depth
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def describe(node):
    states = node.get_state_set()
    flags = [name for name, state in (("showing", Atspi.StateType.SHOWING),
                                      ("focusable", Atspi.StateType.FOCUSABLE),
                                      ("focused", Atspi.StateType.FOCUSED),
                                      ("checked", Atspi.StateType.CHECKED))
             if states.contains(state)]
    try:
        actions = [node.get_action_name(i) for i in range(node.get_n_actions())]
    except GLib.Error:
        actions = []
    return (f"{node.get_role_name()}|{node.get_name()}|{','.join(flags)}|{','.join(actions)}")


def tree(pid):
    for node, depth in walk(application(pid)):
        print("  " * depth + describe(node))


def shown(pid, name):
    for node, _ in walk(application(pid)):
        if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING):
            return node
    sys.exit(f"nothing shown is named {name}")


def press(pid, name):
    shown(pid, name).do_action(0)


def place(pid, name):
    node = shown(pid, name)
    for kind in (Atspi.CoordType.SCREEN, Atspi.CoordType.WINDOW):
        r = node.get_extents(kind)
        print(r.x, r.y, r.width, r.height)


def text(pid):
    for node, _ in walk(application(pid)):
        if node.get_role() == Atspi.Role.TEXT and \
                node.get_state_set().contains(Atspi.StateType.MULTI_LINE):
            print(f"name|{node.get_name()}")
            for line in sys.stdin:
                offset = int(line)
                r = Atspi.Text.get_text_at_offset(node, offset, Atspi.TextBoundaryType.WORD_START)
                print(f"word|{offset}|{r.start_offset}|{r.end_offset}|{r.content}")
            return
    sys.exit("no multi-line text on the bus")


def the_text(pid):
    for node, _ in walk(application(pid)):
        if node.get_role() == Atspi.Role.TEXT and \
                node.get_state_set().contains(Atspi.StateType.MULTI_LINE):
            return node
    sys.exit("no multi-line text on the bus")


def type_text(pid, offset, words):
    """Puts words into the text at offset, as a reader's editing does."""
    Atspi.EditableText.insert_text(the_text(pid), offset, words, len(words.encode("utf-8")))


def act(pid, name, action):
    """Runs the named action of the control named name ("" for the text)."""
    node = the_text(pid) if name == "" else shown(pid, name)
    for i in range(node.get_n_actions()):
        if node.get_action_name(i) == action:
            node.do_action(i)
            return
    sys.exit(f"{name or 'the text'} has no action {action}")


def listen(out):
    sink = open(out, "a", buffering=1)

    def on_event(event):
        sink.write(f"{event.type}|{event.detail1}|{event.detail2}|{event.any_data}\n")

    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:text-changed:insert", "object:text-changed:delete",
                 "object:text-caret-moved", "object:text-selection-changed"):
        listener.register(kind)
    sink.write("ready\n")
    Atspi.event_main()


def main():
    if sys.argv[1] != "check":
        Atspi.init()
    command = sys.argv[1]
    if command == "check":
        return
    if command == "listen":
        listen(sys.argv[2])
    elif command == "tree":
        tree(int(sys.argv[2]))
    elif command == "press":
        press(int(sys.argv[2]), sys.argv[3])
    elif command == "place":
        place(int(sys.argv[2]), sys.argv[3])
    elif command == "text":
        text(int(sys.argv[2]))
    elif command == "type":
        type_text(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif command == "act":
        act(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
