#!/usr/bin/python3
"""Writes DrawBox.ttf, the box-drawing font of the PDF writer.

The 22 frame pieces of code page 852 are the glyphs of the capital letters
A to V, in this order:
    A │  B ┤  C ╣  D ║  E ╗  F ╝  G ┐  H └  I ┴  J ┬  K ├
    L ─  M ┼  N ╚  O ╔  P ╩  Q ╦  R ╠  S ═  T ╬  U ┘  V ┌
Every glyph is 600 units wide in a 1000-unit em (the cell of a Courier-like
font) and spans the whole line, from the descender (-200) to the ascender
(800), so that frames drawn on consecutive lines of a grid whose line
height is the font size join.  The question mark (what stands for any other
frame character) is a small filled block; the blank is empty.

The pieces are drawn from rectangles: an arm goes from the cell's centre to
its edge; a double arm is two lines, each of which stops at the nearer line
of the arm on its side, or runs on to the far line where that side has no
arm, so corners, tees and crossings of double lines close properly.

Run with Debian's python3-fonttools:  /usr/bin/python3 make_drawbox.py [out]
"""
import sys
from array import array

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables.O_S_2f_2 import Panose

WIDTH, ASCENT, DESCENT = 600, 800, -200
CX, CY = 300, 300          # centre of the cell
SINGLE = 30                # half the thickness of a single line
DOUBLE = 22                # half the thickness of each line of a double one
GAP = 90                   # distance of a double line from the axis

# Arms of each piece: up, down, left, right; 1 single, 2 double.
PIECES = [
    ("A", "│", (1, 1, 0, 0)), ("B", "┤", (1, 1, 1, 0)), ("C", "╣", (2, 2, 2, 0)),
    ("D", "║", (2, 2, 0, 0)), ("E", "╗", (0, 2, 2, 0)), ("F", "╝", (2, 0, 2, 0)),
    ("G", "┐", (0, 1, 1, 0)), ("H", "└", (1, 0, 0, 1)), ("I", "┴", (1, 0, 1, 1)),
    ("J", "┬", (0, 1, 1, 1)), ("K", "├", (1, 1, 0, 1)), ("L", "─", (0, 0, 1, 1)),
    ("M", "┼", (1, 1, 1, 1)), ("N", "╚", (2, 0, 0, 2)), ("O", "╔", (0, 2, 0, 2)),
    ("P", "╩", (2, 0, 2, 2)), ("Q", "╦", (0, 2, 2, 2)), ("R", "╠", (2, 2, 0, 2)),
    ("S", "═", (0, 0, 2, 2)), ("T", "╬", (2, 2, 2, 2)), ("U", "┘", (1, 0, 1, 0)),
    ("V", "┌", (0, 1, 0, 1)),
]


def rect(pen, x0, y0, x1, y1):
    """A filled rectangle, drawn clockwise (TrueType outer contour)."""
    x0, x1 = sorted((round(x0), round(x1)))
    y0, y1 = sorted((round(y0), round(y1)))
    if x0 == x1 or y0 == y1:
        return
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def draw_piece(pen, arms):
    up, down, left, right = arms
    vertical_any = up or down
    horizontal_any = left or right
    # single arms: from the centre (covering the crossing) to the edge
    if up == 1:
        rect(pen, CX - SINGLE, CY - (SINGLE if horizontal_any else 0), CX + SINGLE, ASCENT)
    if down == 1:
        rect(pen, CX - SINGLE, DESCENT, CX + SINGLE, CY + (SINGLE if horizontal_any else 0))
    if left == 1:
        rect(pen, 0, CY - SINGLE, CX + (SINGLE if vertical_any else 0), CY + SINGLE)
    if right == 1:
        rect(pen, CX - (SINGLE if vertical_any else 0), CY - SINGLE, WIDTH, CY + SINGLE)
    # double arms: two lines, each ending by the rule above
    for arm, edge, direction in ((up, ASCENT, 1), (down, DESCENT, -1)):
        if arm != 2:
            continue
        for offset, side in ((-GAP, 2), (GAP, 3)):  # left line faces left, right line faces right
            start = CY - direction * stop_along(arms, side)
            x = CX + offset
            rect(pen, x - DOUBLE, start, x + DOUBLE, edge)
    for arm, edge, direction in ((left, 0, -1), (right, WIDTH, 1)):
        if arm != 2:
            continue
        for offset, side in ((GAP, 0), (-GAP, 1)):  # upper line faces up, lower line faces down
            start = CX - direction * stop_along(arms, side)
            y = CY + offset
            rect(pen, start, y - DOUBLE, edge, y + DOUBLE)


def stop_along(arms, side):
    """How far before the centre (positive: short of it, negative: beyond
    it) a double line facing `side` begins."""
    if arms[side] == 2:
        return -(GAP - DOUBLE)      # stops at the nearer line of that arm
    if arms[side] == 1:
        return -SINGLE              # stops at the single line
    return GAP + DOUBLE             # runs on to the far line


def build(path):
    names = [".notdef", "space", "question"] + [p[0] for p in PIECES]
    glyphs, metrics = {}, {}
    for name in names:
        pen = TTGlyphPen(None)
        if name == ".notdef":
            rect(pen, 100, 0, 500, 700)
        elif name == "question":
            rect(pen, 200, 100, 400, 500)
        elif name != "space":
            draw_piece(pen, dict((p[0], p[2]) for p in PIECES)[name])
        glyphs[name] = pen.glyph()
        metrics[name] = (WIDTH, 0)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space", 0x3F: "question"}
    cmap.update({ord(p[0]): p[0] for p in PIECES})
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    for name in names:
        g = fb.font["glyf"][name]
        lsb = g.xMin if g.numberOfContours else 0
        metrics[name] = (WIDTH, lsb)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "DrawBox", "styleName": "Regular",
                       "uniqueFontIdentifier": "DrawBox-Regular-1.0",
                       "fullName": "DrawBox", "psName": "DrawBox", "version": "Version 1.0"})
    panose = Panose()
    for field in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast", "bStrokeVariation",
                  "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
        setattr(panose, field, 0)
    panose.bFamilyType, panose.bProportion = 2, 9  # text and display, monospaced
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=-DESCENT, xAvgCharWidth=WIDTH,
                panose=panose, fsType=0, achVendID="ZEVA")
    fb.setupPost(isFixedPitch=1, underlinePosition=-100, underlineThickness=50)
    # Tables some PDF libraries insist on finding, empty here.
    fb.font["cvt "] = newTable("cvt ")
    fb.font["cvt "].values = array("h", [0])
    for tag in ("fpgm", "prep"):
        table = newTable(tag)
        table.program = ttProgram.Program()
        table.program.fromBytecode(b"")
        fb.font[tag] = table
    # A fixed date, so that the same script writes the same bytes.
    fb.font["head"].created = fb.font["head"].modified = 3786825600  # 2024-01-01
    fb.font.recalcTimestamp = False
    fb.save(path)


if __name__ == "__main__":
    build(sys.argv[1] if len(sys.argv) > 1 else "DrawBox.ttf")
