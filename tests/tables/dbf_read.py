"""Reads a table's structure with python3-dbf, an outside reader.

  dbf_read.py <table>   prints "NAME T LEN DEC" per field, then "RECORDS n"
"""
import sys
import warnings

warnings.simplefilter("ignore")
import dbf  # noqa: E402


def main(path):
    t = dbf.Table(path, codepage="cp852")
    t.open()
    for name in t.field_names:
        info = t.field_info(name)
        print("%s %s %d %d" % (name.upper(), chr(info[0]), info[1], info[2]))
    print("RECORDS %d" % len(t))
    t.close()


if __name__ == "__main__":
    main(sys.argv[1])
