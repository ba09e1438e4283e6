#!/usr/bin/env python3
"""Writes a dBase IV table with its production index the way other programs do, independently of the engine.

Usage: foreign_writer.py TABLE.dbf SEED RECORDS [LAYOUT]

Layout "mixed" (the default): NR N(5,0), NAME C(10), BIG N(7,0), PLZ N(4,0), BETRAG N(8,2), DATUM D and
INFO C(20), with a production index TABLE.mdx holding the tags NR, NAME, BIG, PLZ, BETRAG, DATUM and
NRDESC (NR descending). Layout "phonebook": NR N(5,0), NAME C(20), MERKER C(20), with the tag NR; the NR
values repeat. Number keys are written in every form their writers use for byte 1 (sign, digit count and two low bits):
the Borland Database Engine's even digit count with 01 (FD for negative values), the count 16 it writes
for some fields, dBase IV's count 10, and the exact count with 00 of earlier versions of our engine. One
value appears in several forms within one tag. Leaves and branches are filled only in part, so that the
trees have three levels for a few thousand records.

Standard output lists the records: the record number and the field values in field order without
surrounding blanks, separated by "|" (dates as YYYYMMDD).

Layouts (from the published dBase IV file descriptions): .dbf header of 32 bytes, 32-byte field
descriptors, 0x0D; records with a leading delete flag; 0x1A at the end. .mdx: 2048-byte file header
(tag table at 544, 32 bytes per tag), 1024-byte blocks addressed in 512-byte pages; each tag has a header
block and a B-tree whose blocks hold the entry count, four unused bytes and entries of a 4-byte pointer
and the key, padded to a multiple of 4. A leaf entry points at its record; a branch entry at a child block
with the highest key below it, and the child after the last entry holds the keys above.
"""
import datetime
import random
import struct
import sys
from decimal import Decimal

BLOCK = 1024
PAGE = 512
LANGUAGE_DRIVER = 0x57  # ANSI, as the Borland Database Engine writes for Windows tables

MIXED_FIELDS = [("NR", "N", 5, 0), ("NAME", "C", 10, 0), ("BIG", "N", 7, 0), ("PLZ", "N", 4, 0),
                ("BETRAG", "N", 8, 2), ("DATUM", "D", 8, 0), ("INFO", "C", 20, 0)]
MIXED_TAGS = [("NR", "NR", "N", False), ("NAME", "NAME", "C", False), ("BIG", "BIG", "N", False),
              ("PLZ", "PLZ", "N", False), ("BETRAG", "BETRAG", "N", False), ("DATUM", "DATUM", "D", False),
              ("NRDESC", "NR", "N", True)]
PHONEBOOK_FIELDS = [("NR", "N", 5, 0), ("NAME", "C", 20, 0), ("MERKER", "C", 20, 0)]
PHONEBOOK_TAGS = [("NR", "NR", "N", False)]
FIELDS, TAGS = MIXED_FIELDS, MIXED_TAGS

NR_VALUES = [0, 3, 16, -16, 100, 120, 317, 10, 15, 12, -3, -120, 99999 // 10, 1, 2, 5, 7, 40, 41, 250]
BIG_VALUES = [1023495, 0, 7, 1000000, 9999999, -102349, 123456, 1023494]
PLZ_VALUES = [3573, 7000, 0, 1, 10, 9999, 3574, 700]


def digits_of(value):
    """Sign, exponent and significant digits of a Decimal: value = 0.d1d2... * 10**exponent."""
    if value == 0:
        return 0, 0, ""
    sign, digit_tuple, exp = value.normalize().as_tuple()
    digits = "".join(str(d) for d in digit_tuple).rstrip("0")
    exponent = len(digit_tuple) + exp
    return (-1 if sign else 1), exponent, digits


def number_key(value, form):
    """The 12-byte key of a value with byte 1 in the given writer's form."""
    sign, exponent, digits = digits_of(Decimal(value))
    key = bytearray(12)
    key[0] = 0x34 + exponent
    count = len(digits)
    if form == "bde":
        second = 0xFD if sign < 0 else (((count + 1) // 2 * 2) << 2) | 0x01
    elif form == "bde16":
        second = (0x80 if sign < 0 else 0) | (16 << 2) | 0x01
    elif form == "dbase4":
        second = (0x80 if sign < 0 else 0) | (10 << 2) | 0x01
    else:  # earlier versions of our engine
        second = (0x80 if sign < 0 else 0) | (count << 2)
    key[1] = second
    for i, d in enumerate(digits):
        if i % 2 == 0:
            key[2 + i // 2] = int(d) << 4
        else:
            key[2 + i // 2] |= int(d)
    return bytes(key)


def julian_day(date):
    return date.toordinal() + 1721425


def make_phonebook_records(rng, count):
    return [{"NR": rng.choice(NR_VALUES[:7]), "NAME": "alt %d" % i, "MERKER": ""} for i in range(1, count + 1)]


def make_records(rng, count):
    base = datetime.date(1990, 1, 1)
    records = []
    for _ in range(count):
        records.append({
            "NR": rng.choice(NR_VALUES),
            "NAME": rng.choice(["Abt", "Bauer", "Dietz", "Meier", "Zander", "Huber", "Otto"]) + str(rng.randrange(10)),
            "BIG": rng.choice(BIG_VALUES),
            "PLZ": rng.choice(PLZ_VALUES),
            "BETRAG": Decimal(rng.randrange(-2000, 20000)) / 100,
            "DATUM": base + datetime.timedelta(days=rng.randrange(0, 400)),
            "INFO": "info %d" % rng.randrange(1000),
        })
    return records


def field_text(field, record):
    name, kind, length, decimals = field
    value = record[name]
    if kind == "C":
        return value.encode("cp1252").ljust(length, b" ")
    if kind == "D":
        return value.strftime("%Y%m%d").encode()
    text = ("%*.*f" % (length, decimals, value)).encode()
    assert len(text) == length, (name, value)
    return text


def write_dbf(path, records):
    header_length = 32 + 32 * len(FIELDS) + 1
    record_length = 1 + sum(f[2] for f in FIELDS)
    today = datetime.date.today()
    out = bytearray(struct.pack("<BBBBIHH", 0x03, today.year - 1900, today.month, today.day, len(records),
                                header_length, record_length))
    out += bytes(16)
    out += bytes([1, LANGUAGE_DRIVER, 0, 0])  # production index, language driver
    for name, kind, length, decimals in FIELDS:
        descriptor = bytearray(32)
        descriptor[0:len(name)] = name.encode()
        descriptor[11] = ord(kind)
        descriptor[16] = length
        descriptor[17] = decimals
        descriptor[31] = 1 if any(t[1] == name for t in TAGS) else 0
        out += descriptor
    out += b"\x0D"
    for record in records:
        out += b" " + b"".join(field_text(f, record) for f in FIELDS)
    out += b"\x1A"
    with open(path, "wb") as f:
        f.write(out)


class MdxWriter:
    def __init__(self):
        self.blocks = {}
        self.next_page = 2048 // PAGE

    def allocate(self):
        page = self.next_page
        self.next_page += BLOCK // PAGE
        return page

    def node(self, entries, last_child, item_length):
        data = bytearray(BLOCK)
        struct.pack_into("<I", data, 0, len(entries))
        offset = 8
        for pointer, key in entries:
            struct.pack_into("<I", data, offset, pointer)
            data[offset + 4:offset + 4 + len(key)] = key
            offset += item_length
        struct.pack_into("<I", data, offset, last_child)
        return data

    def tree(self, entries, item_length, max_keys, rng):
        """Writes leaves and branches; returns (root page, pages used)."""
        pages_before = self.next_page
        level = []  # (page, highest key)
        at = 0
        while True:
            take = min(len(entries) - at, rng.randint(max_keys * 2 // 5, max_keys * 4 // 5))
            chunk = entries[at:at + take]
            page = self.allocate()
            self.blocks[page] = self.node([(recno, key) for key, recno in chunk], 0, item_length)
            level.append((page, chunk[-1][0] if chunk else None))
            at += take
            if at >= len(entries):
                break
        while len(level) > 1:
            upper = []
            at = 0
            while at < len(level):
                take = min(len(level) - at, rng.randint(max_keys * 2 // 5, max_keys * 4 // 5) + 1)
                if len(level) - at - take == 1:
                    take += 1  # no branch with a single child
                children = level[at:at + take]
                page = self.allocate()
                self.blocks[page] = self.node([(p, k) for p, k in children[:-1]], children[-1][0], item_length)
                upper.append((page, children[-1][1]))
                at += take
            level = upper
        return level[0][0], self.next_page - pages_before


def field_length(name):
    return next(f[2] for f in FIELDS if f[0] == name)


def tag_key(kind, record, field, rng):
    if kind == "C":
        return record[field].encode("cp1252").ljust(field_length(field), b" ")
    if kind == "D":
        return struct.pack("<d", float(julian_day(record[field])))
    return number_key(record[field], rng.choice(["bde", "bde16", "dbase4", "earlier"]))


def sort_key(kind, record, field):
    if kind == "C":
        return record[field].encode("cp1252").ljust(field_length(field), b" ")
    if kind == "D":
        return julian_day(record[field])
    return Decimal(record[field])


def write_mdx(path, table_name, records, rng):
    writer = MdxWriter()
    head = bytearray(2048)
    today = datetime.date.today()
    head[0] = 2
    head[1:4] = bytes([today.year - 1900, today.month, today.day])
    head[4:4 + len(table_name)] = table_name.upper().encode()
    struct.pack_into("<HHBBB", head, 20, BLOCK // PAGE, BLOCK, 1, 48, 32)
    struct.pack_into("<H", head, 28, len(TAGS))
    head[30] = len(TAGS) + 1
    head[31] = LANGUAGE_DRIVER
    for number, (name, field, kind, descending) in enumerate(TAGS):
        key_length = {"C": field_length(field), "N": 12, "D": 8}[kind]
        item_length = 4 + (key_length + 3) // 4 * 4
        max_keys = (BLOCK - 12) // item_length
        entries = sorted(((tag_key(kind, r, field, rng), recno, sort_key(kind, r, field))
                          for recno, r in enumerate(records, 1)),
                         key=lambda e: (e[2], e[1]))
        if descending:
            entries.sort(key=lambda e: e[1])
            entries.sort(key=lambda e: e[2], reverse=True)
        header_page = writer.allocate()
        root, pages = writer.tree([(k, recno) for k, recno, _ in entries], item_length, max_keys, rng)
        th = bytearray(BLOCK)
        struct.pack_into("<II", th, 0, root, pages)
        th[8] = 0x10 | (0x08 if descending else 0)
        th[9] = ord(kind)
        th[11] = LANGUAGE_DRIVER
        struct.pack_into("<HHHH", th, 12, key_length, max_keys, 0, item_length)
        th[20] = 1
        th[24:24 + len(field)] = field.encode()
        th[246] = 1 if entries else 0
        writer.blocks[header_page] = th
        entry = 544 + 32 * number
        struct.pack_into("<I", head, entry, header_page)
        head[entry + 4:entry + 4 + len(name)] = name.encode()
        head[entry + 15] = 0x10
        head[entry + 19] = 0x02
        head[entry + 20] = ord(kind)
    # Tag threads: a binary search tree over the tag names.
    for i in range(1, len(TAGS)):
        at = 0
        while True:
            slot = 16 if TAGS[i][0] < TAGS[at][0] else 17
            link = head[544 + 32 * at + slot]
            if link == 0:
                head[544 + 32 * at + slot] = i + 1
                head[544 + 32 * i + 18] = at + 1
                break
            at = link - 1
    struct.pack_into("<I", head, 32, writer.next_page)
    head[44:47] = bytes([today.year - 1900, today.month, today.day])
    with open(path, "wb") as f:
        f.write(head)
        for page in range(2048 // PAGE, writer.next_page, BLOCK // PAGE):
            f.write(writer.blocks[page])


def main():
    global FIELDS, TAGS
    path, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    layout = sys.argv[4] if len(sys.argv) > 4 else "mixed"
    rng = random.Random(seed)
    if layout == "phonebook":
        FIELDS, TAGS = PHONEBOOK_FIELDS, PHONEBOOK_TAGS
        records = make_phonebook_records(rng, count)
    else:
        records = make_records(rng, count)
    write_dbf(path, records)
    stem = path[:-4]
    write_mdx(stem + ".mdx", stem.rsplit("/", 1)[-1], records, rng)
    for recno, r in enumerate(records, 1):
        print("|".join([str(recno)] + [field_text(f, r).decode("cp1252").strip() for f in FIELDS]))


if __name__ == "__main__":
    main()
