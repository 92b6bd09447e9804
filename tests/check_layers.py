#!/usr/bin/env python3
"""Holds every include of the rooms to the table of docs/design.md.

A room is a folder, and may hold rooms of its own (`report/views/` inside
`report/`); a file belongs to the deepest room that holds it, and so does a
header it includes. A file in a room may include its own room's headers and
those of the rooms that the room's row lists under "may include"; a test
beside the code (*_test.cc) may include tests/ too. A folder of sources inside
a room that is not a room itself is out of place, since nothing says what it
may use. Prints each include that breaks the rule and exits 1 if there is any.
    check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
design = (root / "docs" / "design.md").read_text(encoding="utf-8")

rooms = {}
in_rooms = False
for line in design.splitlines():
    if line.startswith("## "):
        in_rooms = line.strip() == "## Rooms"
        continue
    match = re.match(r"\| `([\w/]+)/` \|(.*)\|([^|]*)\|\s*$", line) if in_rooms else None
    if match:
        rooms[match.group(1)] = set(re.findall(r"`([\w/]+)/`", match.group(3)))
if not rooms:
    sys.exit("check_layers.py: no table of rooms in docs/design.md")



def room_of(folder):
    """The deepest room that holds `folder` (a path inside the tree, with /)."""
    parts = folder.split("/")
    for end in range(len(parts), 0, -1):
        if "/".join(parts[:end]) in rooms:
            return "/".join(parts[:end])
    return parts[0]


include = re.compile(r'^\s*#\s*include\s+"([\w/]+)/[^"/]+"', re.MULTILINE)
broken = []
for room, allowed in sorted(rooms.items()):
    folder = root / room
    if not folder.is_dir():
        broken.append(f"{room}/: a room of docs/design.md that is not in the tree")
        continue
    for path in sorted(folder.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        inside = path.parent.relative_to(root).as_posix()
        if room_of(inside) != room:
            continue
        if inside != room:
            unlisted = f"{inside}/: a folder of sources that the table of rooms does not list"
            if unlisted not in broken:
                broken.append(unlisted)
            continue
        may = allowed | {room} | ({"tests"} if path.name.endswith("_test.cc") else set())
        for used in include.findall(path.read_text(encoding="utf-8")):
            if room_of(used) not in may:
                broken.append(f"{path.relative_to(root)} includes {used}/, which {room}/ may not use")

for line in broken:
    print(line, file=sys.stderr)
print(f"{len(rooms)} rooms, {len(broken)} includes out of place")
sys.exit(1 if broken else 0)
