"""The independent reader and writer of the interop tests (python3-dbf).

  interop.py dump <table>    prints one line per record:
                             deleted|name|value|date|logical|memo
  interop.py write <table>   writes the reference table (same rows as the
                             C++ test expects)
Texts are CP852 in the files and UTF-8 on stdout.
"""
import datetime
import sys
import warnings

warnings.simplefilter("ignore")
import dbf  # noqa: E402

ROWS = [
    # name, value, date, logical, memo, deleted
    ("201-01", -1234.56, datetime.date(2024, 2, 29), True, "Zażółć gęślą jaźń", False),
    ("ŁÓDŹ", 0.01, None, False, "", True),
    ("X", -0.5, datetime.date(1999, 12, 31), True, "linia 1\r\nlinia 2", False),
    ("KONTO 999", 99999999.99, datetime.date(2000, 1, 1), False, "x" * 700, False),
]


def dump(path):
    t = dbf.Table(path, codepage="cp852")
    t.open()
    for r in t:
        name, value, date, ok, memo = (r[i] for i in range(5))
        print("|".join([
            "*" if dbf.is_deleted(r) else " ",
            name.rstrip(),
            "%.2f" % value,
            date.strftime("%Y%m%d") if date else "",
            {True: "T", False: "F"}.get(ok, "?"),
            memo.replace("\r\n", "\\n"),
        ]))
    t.close()


def write(path):
    t = dbf.Table(path, "NAME C(12); VALUE N(14,2); DATE D; OK L; MEMO M", dbf_type="db3", codepage="cp852")
    t.open(mode=dbf.READ_WRITE)
    for name, value, date, ok, memo, deleted in ROWS:
        t.append((name, value, date, ok, memo))
        if deleted:
            dbf.delete(t[-1])
    t.close()


if __name__ == "__main__":
    {"dump": dump, "write": write}[sys.argv[1]](sys.argv[2])
