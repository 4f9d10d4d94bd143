"""Walks an NTX index in key order and reads the records it points at,
without the program's own table code: a reader of the pages as they lie
on disk (1024-byte pages, header first; each page a count, an offset table
and slots of child, record number, key) and of the DBF records.

  ntx_walk.py <index> <table> <field>...
prints "EXPR <key text>", "KEYSIZE <n>", then per key in order:
"<recno> <key in hex> <field values, blanks kept, separated by |>".
"""
import struct
import sys

PAGE = 1024


def ntx_entries(path):
    with open(path, "rb") as f:
        data = f.read()
    sig, _, root, _, item, keysize, _, maxkeys = struct.unpack_from("<HHIIHHHH", data, 0)
    expr = data[22:22 + 256].split(b"\0", 1)[0].decode("cp852")
    out = []

    def walk(offset, depth):
        if depth > 40:
            raise RuntimeError("page loop")
        page = data[offset:offset + PAGE]
        n = struct.unpack_from("<H", page, 0)[0]
        slots = struct.unpack_from("<%dH" % (maxkeys + 1), page, 2)
        for i in range(n + 1):
            child, recno = struct.unpack_from("<II", page, slots[i])
            if child:
                walk(child, depth + 1)
            if i < n:
                key = page[slots[i] + 8:slots[i] + 8 + keysize]
                out.append((recno, key))

    walk(root, 0)
    return expr, keysize, out


def dbf_records(path, names):
    with open(path, "rb") as f:
        data = f.read()
    count, header, reclen = struct.unpack_from("<IHH", data, 4)
    fields, pos, at = {}, 32, 1
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0", 1)[0].decode("ascii")
        length = data[pos + 16]
        fields[name] = (at, length)
        at += length
        pos += 32
    recs = {}
    for r in range(count):
        rec = data[header + r * reclen:header + (r + 1) * reclen]
        recs[r + 1] = "|".join(rec[fields[n][0]:fields[n][0] + fields[n][1]].decode("cp852") for n in names)
    return recs


def main(index, table, names):
    expr, keysize, entries = ntx_entries(index)
    recs = dbf_records(table, names)
    print("EXPR " + expr)
    print("KEYSIZE %d" % keysize)
    for recno, key in entries:
        print("%d %s %s" % (recno, key.hex(), recs[recno]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
