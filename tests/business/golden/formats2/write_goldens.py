#!/usr/bin/python3
"""Writes the golden file of every writer of the second group from the
layouts as the formats' descriptions state them, over the transfers of
fixture.py; kept beside the goldens to show how each byte came about.  It
shares no code with the program: it is a second, plain transcription of
the layouts, run once, and its output was read line by line before it was
kept.  The moment of the export is 2026-03-10 14:27:45 UTC; the program
version is "2026.1"; "{PATH}" stands for the export file's path."""
import os
import re
import sys
from decimal import ROUND_HALF_UP, Decimal

from fixture import TRANSFERS

HERE = os.path.dirname(os.path.abspath(__file__))
TODAY = "20260310"
NOW_HHMM = "1427"
VERSION = "2026.1"

FOLD = str.maketrans("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", "acelnoszzACELNOSZZ")


def enc(line, cp):
    if cp == 0:
        return line.encode("cp852")
    if cp == 1:
        return line.encode("cp1250")
    if cp == 4:
        return line.translate(FOLD).encode("ascii")
    if cp == 5:
        return line.encode("iso-8859-2")
    if cp == 6:
        return line.encode("ascii")
    raise ValueError(cp)


def clean(s, drop=""):
    """An element's text without the writer's separators and control bytes,
    trimmed and its runs of blanks reduced to one again."""
    kept = "".join(c for c in (s or "") if ord(c) >= 0x20 and c not in drop)
    return re.sub(" +", " ", kept).strip(" ")


def wrap(text, width):
    """The runtime's word wrap: break after the last blank that fits (a blank
    just past the width counts), blanks at a break dropped, a longer word cut."""
    out = []
    line = text.rstrip(" ")
    if not line:
        return [""]
    while line:
        if len(line) <= width:
            out.append(line)
            break
        cut = line[:width + 1].rfind(" ")
        if cut < 0 or not line[:cut].strip(" "):
            cut = nxt = width
        else:
            nxt = cut
        out.append(line[:cut].rstrip(" "))
        line = line[nxt:].lstrip(" ")
    return out


def lines_of(text, width, n):
    got = [l.strip(" ") for l in wrap(text, width)][:n]
    return got + [""] * (n - len(got))


def fit(s, n):
    return s[:n].ljust(n)


def nb(s):
    return s.replace(" ", "")


def grosze(a):
    return int((Decimal(str(a)) * 100).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def zl(g, point="."):
    return f"{g // 100}{point}{g % 100:02d}"


def sort_code(account):
    return nb(account)[2:10]


def zpad(s, n):
    return s[-n:] if len(s) >= n else "0" * (n - len(s)) + s


def ymd(d, pic):
    return pic.replace("YYYY", f"{d.year:04d}").replace("YY", f"{d.year % 100:02d}").replace(
        "MM", f"{d.month:02d}").replace("DD", f"{d.day:02d}")


T = TRANSFERS
P = T[0]


def solo(defcom):
    out = [("Zlecenia|IBM_LATIN2", 0)]
    for t in T:
        l1, l2 = lines_of(clean(t[10], "|"), 35, 2)
        head = f"{ymd(t[11], 'MM/DD/YY')}|{zl(grosze(t[9]))}|{clean(t[4], '|')}|{clean(t[8], '|')}|"
        if defcom:
            out.append((head + fit(l1, 35) + "|" + fit(l2, 35), 0))
        else:
            out.append((head + (l1 or " ") + "|" + (l2 or " ") + "|KRA|PLN|E| | ", 0))
    return out


def goniec():
    out = []
    for t in T:
        l = " " * 21
        for n, k in ((6, 2), (7, 2), (5, 4)):
            l += "".join(fit(x, 35) for x in lines_of(clean(t[n]), 35, k))
        l += fit(clean(t[8]), 34) + zl(grosze(t[9])).rjust(15) + "PLN" + ymd(t[11], "YY.MM.DD")
        l += "".join(fit(x, 35) for x in lines_of(clean(t[10]), 35, 4))
        l += " " * 3 + " " * 195 + fit(clean(P[4]), 34) + "PZ" + " " * 325
        out.append((l, 1))
    return out


def pkobp_lista():
    bank = zpad(nb(P[4]).split("-")[0], 8)
    out, total = [], 0
    for t in T:
        a = clean(t[8])
        joined = nb(a[:30].strip() + a[30:60].strip())
        parts = joined.split("-") + [""] * 4
        g = grosze(t[9])
        total += g
        out.append((bank + zpad(parts[1], 12) + zpad(parts[2], 5) + zpad(parts[3], 12) + zpad(str(g), 19), 0))
    out.append((bank + "0" * 17 + zpad(str(len(T)), 12) + zpad(str(total), 19), 0))
    return out


def termit():
    out = []
    for t in T:
        g = grosze(t[9])
        l = fit(sort_code(P[4]), 8) + fit(nb(P[4]), 34) + fit(sort_code(t[8]), 8) + fit(nb(t[8]), 34)
        l += fit(clean(t[6]), 54) + fit(clean(t[7]), 54) + "".join(fit(x, 54) for x in lines_of(clean(t[10]), 54, 2))
        l += "000" + str(g // 100).rjust(13) + "," + f"{g % 100:02d}" + "E" + " " * 16
        out.append((l, 1))
    return out


def integrum(bez_pl):
    out = []
    for t in T:
        name = clean(t[6], ";").replace("&", "")[:35].strip()
        fields = [name, clean(t[8], ";")[:35], name] + lines_of(clean(t[7], ";").replace("-", ""), 35, 3)
        fields += [clean(t[10], ";")[:140].strip(), zl(grosze(t[9]))]
        l = ";".join(fields)
        out.append((l.replace('"', ""), 4) if bez_pl else (l, 0))
    return out


def kb24():
    return [(";".join([clean(t[10], ";"), zl(grosze(t[9])), "PLN", clean(t[6], ";"), clean(t[8], ";")]), 1) for t in T]


def split_address(a):
    last = a.rfind(" ")
    before = a.rfind(" ", 0, last) if last > 0 else -1
    if before < 0:
        return "", a
    return a[:before], a[before:]


def pkobp_place():
    total = sum(grosze(t[9]) for t in T)
    out = [(f":ITZB:{VERSION}:{sort_code(P[4])}:{TODAY}:{NOW_HHMM}:Zatrudnienie:{VERSION}:", 0)]

    def record(acct, kind, g, who, addr, title, end):
        street, postal = split_address(addr)
        return (f"ID{nb(acct)}{kind}:KO{g}:NA{who}:UL{street}:PT{postal}:TO{title}{end}", 0)

    c = lambda s: clean(s, ":")
    out.append(record(c(P[4]), ":SO593", total, c(P[2]), c(P[3]), c(P[10]), ":"))
    for t in T:
        out.append(record(c(t[8]), ":SO60", grosze(t[9]), c(t[6]), c(t[7]), c(t[10]), "-"))
    out.append((f":{len(T) + 1}:{2 * total}:", 0))
    return out


def xml(s):
    s = clean(s)
    for a, b in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&apos;")):
        s = s.replace(a, b)
    return s


def deutsche():
    out = ['<?xml version="1.0" encoding="iso-8859-2"?>', "<PRZELEWY>"]
    for t in T:
        out += ["<PRZELEW>", "<REFERENCJE></REFERENCJE>", f"<RACH_OBC>{xml(t[4])}</RACH_OBC>",
                f"<BANK>{xml(sort_code(t[8]))}</BANK>", f"<RACHUNEK>{xml(t[8])}</RACHUNEK>",
                f"<DATA>{ymd(t[11], 'YYYY-MM-DD')}</DATA>", f"<NAZWA>{xml(t[6])}</NAZWA>",
                f"<KWOTA>{zl(grosze(t[9]))}</KWOTA>", f"<TRESC>{xml(t[10])}</TRESC>", "</PRZELEW>"]
    out.append("</PRZELEWY>")
    return [(l, 5) for l in out]


def wbk():
    out = [("4120414|1", 6)]
    for t in T:
        c = lambda s: clean(s, "|")
        out.append(("1|" + nb(c(t[4])) + "|" + nb(c(t[8])) + "|" + c(t[6])[:80] + "|" + c(t[7])[:60] + "|" +
                    zl(grosze(t[9]), ",") + "|1|" + c(t[10])[:140] + "|" + ymd(t[11], "DD-MM-YYYY") + "|", 1))
    return out


def bgz_foreign():
    c = lambda s: clean(s, ":${}")
    payer, name, addr = c(P[4]), c(P[2]), c(P[3])
    sort = sort_code(payer)
    who = [name[:35]] + ([name[35:70]] if name[35:70] else []) + [addr[:35]] + ([addr[35:70]] if addr[35:70] else [])
    total = sum(grosze(t[17]) for t in T)
    out = [":01:", ":02:" + zl(total, ","), f":03:{len(T)}", ":04:" + sort, ":05:" + who[0]] + who[1:] + [":07:{PATH}"]
    for i, t in enumerate(T, 1):
        bank = c(t[5])
        out.append(("$" if i > 1 else "") + "{F01" + sort + "XXXX" + "0001" + f"{i:06d}" + "}{2:I100" + bank[:13] +
                   "N1}{4:")
        out += [":20:", ":32A:" + TODAY[2:] + c(t[18]) + zl(grosze(t[17]), ","), ":50:" + who[0]] + who[1:]
        out += [":52D:" + payer, payer, c(t[18]), " " + c(t[19]) + " " + c(t[19]), ":57A:" + nb(bank),
                ":57D:" + nb(bank), ":59:/" + c(t[8]), ":70:/" + c(t[10]), ":71A:OUR", ":72: 00 00 00 00", "-}"]
    return [(l, 4) for l in out]


def elixir_old():
    out = []
    c = lambda s: clean(s, '",|')
    q = lambda s: '"' + s + '"'
    for t in T:
        payer = nb(c(t[4]))
        acct = c(t[8])
        code, text = 51, c(t[10])
        if t[16] and t[25] == 71 and t[24]:
            code, text = 71, c(t[24])
        elif t[16] and t[13] is not None and t[15]:
            code, text = 53, f"/VAT/{zl(grosze(t[13]), ',')}/IDC/{t[15]}/INV/{t[14]}/TXT/{c(t[10])}"
        l1, l2, l3 = lines_of(text, 35, 3)
        title = l1 + "|" + l2 + ("|" + l3 if l3 else "")
        n1, n2 = lines_of(c(t[6]) + " " + c(t[7]), 35, 2)
        fields = ["110", ymd(t[11], "YYYYMMDD"), str(grosze(t[9])), payer[:8], "0",
                  q(payer[:8] + "-" + payer[8:].replace(".", "")), q(acct), q((c(t[2]) + " " + c(t[3]))[:35]),
                  q(n1 + "|" + n2), "0", nb(acct.split("-")[0])[:8], q(title), q(""), q(""), q(str(code))]
        out.append((",".join(fields), 0))
    return out


GOLDENS = {
    "SOLOCORP": solo(False), "DEFCOM2": solo(True), "PGONIEC": goniec(), "PPKOBPLI": pkobp_lista(),
    "TERMIT": termit(), "INTEGRUM": integrum(False), "INTEGRUM_bez_PL": integrum(True), "KREDYTBANK": kb24(),
    "PKOBPPLACE": pkobp_place(), "DEUTSCHEB": deutsche(), "PRZELWBK": wbk(), "PRZELBGZZ": bgz_foreign(),
    "PRZELHC": elixir_old(),
}

if __name__ == "__main__":
    for name, lines in GOLDENS.items():
        with open(os.path.join(HERE, name + ".golden"), "wb") as f:
            for line, cp in lines:
                f.write(enc(line, cp) + b"\r\n")
    sys.exit(0)
