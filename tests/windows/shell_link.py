#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the Shell Link Binary File Format) and
prints what it starts and the icon it shows, one field a line:
    target=C:\\...\\k10.exe
    arguments=...
    working folder=C:\\...
    icon=C:\\...\\k10.ico
The target is the local path of the link's LinkInfo, the form every shortcut
to a file on a local disk carries."""
import struct
import sys

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
HAS_ID_LIST, HAS_LINK_INFO = 0x01, 0x02
STRINGS = [(0x04, "name"), (0x08, "relative path"), (0x10, "working folder"),
           (0x20, "arguments"), (0x40, "icon")]
IS_UNICODE = 0x80


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    # The ANSI form, in Windows' Western code page.
    return data[offset:data.index(b"\0", offset)].decode("cp1252")


def link_target(data, at):
    """The local base path and common path suffix of the LinkInfo at AT."""
    size, header_size, flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
    if not flags & 0x01:
        raise ValueError("the shortcut names no file on a local disk")
    if header_size >= 0x24:
        base_w, suffix_w = struct.unpack_from("<2I", data, at + 28)
        return c_string(data, at + base_w, True) + c_string(data, at + suffix_w, True), size
    return c_string(data, at + base, False) + c_string(data, at + suffix, False), size


def read(data):
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE or \
            data[4:20] != LINK_CLSID:
        raise ValueError("not a shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if not flags & HAS_LINK_INFO:
        raise ValueError("the shortcut has no target path")
    fields = {}
    fields["target"], size = link_target(data, at)
    at += size
    width = 2 if flags & IS_UNICODE else 1
    for bit, name in STRINGS:
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            text = data[at + 2:at + 2 + count * width]
            # Wine counts a closing NUL in the length, which Windows does not.
            fields[name] = text.decode("utf-16-le" if width == 2 else "cp1252").rstrip("\0")
            at += 2 + count * width
    return fields


def main():
    try:
        with open(sys.argv[1], "rb") as f:
            fields = read(f.read())
    except (OSError, ValueError, struct.error) as e:
        sys.exit(f"shell_link.py: {sys.argv[1]}: {e}")
    for name in ("target", "arguments", "working folder", "icon"):
        print(f"{name}={fields.get(name, '')}")


if __name__ == "__main__":
    main()
