#!/usr/bin/env python3
"""Reads the resources of a Windows program (.exe, the PE format) and prints
what Explorer shows of them, one field a line:
    icon=16 24 32 48 256        the sizes of its first icon, in pixels
    file version=1.1.0.0        its fixed version
    ProductName=K10             each string of its version resource
    ...
and nothing for what the program does not hold."""
import struct
import sys

RT_GROUP_ICON, RT_VERSION = 14, 16


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a Windows program")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    found = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(count)]
    return resource_rva, [(rva, size, raw) for _, rva, size, raw in found]


def at_rva(rva, found):
    for start, size, raw in found:
        if start <= rva < start + size:
            return raw + rva - start
    raise ValueError(f"no section holds {rva:#x}")


def resources(data):
    """{type: [the bytes of each resource of that type]}"""
    resource_rva, found = sections(data)
    if resource_rva == 0:
        return {}
    base = at_rva(resource_rva, found)

    def walk(offset, depth, kind, out):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            here = name if depth == 0 else kind
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, depth + 1, here, out)
            else:
                rva, size = struct.unpack_from("<II", data, base + target)
                start = at_rva(rva, found)
                out.setdefault(here, []).append(data[start:start + size])
        return out
    return walk(0, 0, None, {})


def version_block(data, at):
    """A block of a version resource: its key, value, children and end."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < end:
        block = version_block(data, child)
        children.append(block)
        child = (block[3] + 3) & ~3
    return key, value, children, end


def main():
    data = open(sys.argv[1], "rb").read()
    found = resources(data)
    for group in found.get(RT_GROUP_ICON, [])[:1]:
        count = struct.unpack_from("<4xH", group)[0]
        sizes = [group[6 + 14 * i] or 256 for i in range(count)]
        print("icon=" + " ".join(str(size) for size in sorted(sizes)))
    for version in found.get(RT_VERSION, [])[:1]:
        _, fixed, children, _ = version_block(version, 0)
        if len(fixed) >= 52 and struct.unpack_from("<I", fixed)[0] == 0xFEEF04BD:
            ms, ls = struct.unpack_from("<II", fixed, 8)
            print(f"file version={ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
        for key, _, tables, _ in children:
            if key != "StringFileInfo":
                continue
            for _, _, strings, _ in tables:
                for name, value, _, _ in strings:
                    print(f"{name}={value.decode('utf-16-le').rstrip(chr(0))}")


if __name__ == "__main__":
    main()
