#!/usr/bin/env python3
"""Draws the window's symbols as small SVG files (24 x 24, black on nothing;
the application tints them when it draws them). Filled symbols cut their inner
glyph out with the even-odd rule, since the SVG profile Qt reads has no masks.
Each drawing lives once, in the lowest library that shows it: those the
other-apps list or the update bar show go to their resources/symbols/, the
rest to app/views/common/symbols/, and the application's resources take in
all three folders (app/CMakeLists.txt). Usage: draw-symbols.py [OUTPUT-FOLDER]
(with a folder, every symbol goes there)."""
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).parent.parent
APP_HOME = ROOT / "app/views/common/symbols"
# The symbols of the libraries below the application: a feed's tile symbols
# and the update bar's download arrow.
LOWER_HOMES = {
    ROOT / "other-apps/resources/symbols": {
        "app.fill", "arrow.up.forward.app", "checkmark.seal", "doc.on.doc", "doc.richtext",
        "doc.text", "doc.text.fill", "function", "hand.raised", "info.circle", "key.fill", "lock",
        "magnifyingglass", "paintbrush.fill", "sparkles", "square.grid.2x2.fill", "tablecells",
        "tablecells.fill", "text.alignleft", "text.viewfinder"},
    ROOT / "update-banner/resources/symbols": {"arrow.down.circle"},
}
only_folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else None
STROKE = 'fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"'


def n(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def poly(points):
    return "M" + " ".join(f"{n(x)} {n(y)}" for x, y in points) + "z"


def rotate(points, angle, cx=12, cy=12):
    a = math.radians(angle)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def circle(cx, cy, r):
    return f"M{n(cx - r)} {n(cy)}a{n(r)} {n(r)} 0 1 0 {n(2 * r)} 0a{n(r)} {n(r)} 0 1 0 {n(-2 * r)} 0z"


def rrect(x, y, w, h, r):
    return (f"M{n(x + r)} {n(y)}h{n(w - 2 * r)}a{n(r)} {n(r)} 0 0 1 {n(r)} {n(r)}v{n(h - 2 * r)}"
            f"a{n(r)} {n(r)} 0 0 1 {n(-r)} {n(r)}h{n(-(w - 2 * r))}a{n(r)} {n(r)} 0 0 1 {n(-r)} {n(-r)}"
            f"v{n(-(h - 2 * r))}a{n(r)} {n(r)} 0 0 1 {n(r)} {n(-r)}z")


def plus_shape(cx=12, cy=12, arm=5, w=2.2):
    h = w / 2
    return [(cx - h, cy - arm), (cx + h, cy - arm), (cx + h, cy - h), (cx + arm, cy - h),
            (cx + arm, cy + h), (cx + h, cy + h), (cx + h, cy + arm), (cx - h, cy + arm),
            (cx - h, cy + h), (cx - arm, cy + h), (cx - arm, cy - h), (cx - h, cy - h)]


def minus_shape(cx=12, cy=12, arm=5, w=2.2):
    return [(cx - arm, cy - w / 2), (cx + arm, cy - w / 2), (cx + arm, cy + w / 2), (cx - arm, cy + w / 2)]


def arrow_up(cx, top, length, shaft=2, head=6, head_len=3.5):
    """An upward arrow as one polygon; rotate it for the other directions."""
    return [(cx, top), (cx + head / 2, top + head_len), (cx + shaft / 2, top + head_len),
            (cx + shaft / 2, top + length), (cx - shaft / 2, top + length),
            (cx - shaft / 2, top + head_len), (cx - head / 2, top + head_len)]


def solid(*paths):
    return "".join(f'<path fill-rule="evenodd" d="{p}"/>' for p in paths)


def stroked(d, width=None):
    style = STROKE if width is None else STROKE.replace('stroke-width="1.8"', f'stroke-width="{width}"')
    return f'<path {style} d="{d}"/>'


DOC = "M6 3h7.5L18 7.5V20a1 1 0 0 1-1 1H7a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"
DOC_FOLD = "M13.5 3v4.5H18"
SMALL_DOC = "M3.5 2h6.5l4 4v6 M9 20H4.5a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1 M10 2v4h4"
DOC_FILLED = "M7 2.5h7L19 7.5V20.5a1 1 0 0 1-1 1H7a1 1 0 0 1-1-1v-17a1 1 0 0 1 1-1z"


def lines(x, ys, widths, h=1.5):
    return "".join(poly([(x, y - h / 2), (x + w, y - h / 2), (x + w, y + h / 2), (x, y + h / 2)])
                   for y, w in zip(ys, widths))


def badge(inner):
    return solid(circle(17.5, 17.5, 5.5) + inner)


def ellipsis(cx, cy, r=0.95, gap=2.6):
    return "".join(circle(cx + d, cy, r) for d in (-gap, 0, gap))


def grid_outline(x, y, w, h):
    return stroked(rrect(x, y, w, h, 2) + f"M{n(x)} {n(y + h / 3)}h{n(w)}M{n(x)} {n(y + 2 * h / 3)}h{n(w)}"
                   f"M{n(x + w / 3)} {n(y)}v{n(h)}M{n(x + 2 * w / 3)} {n(y)}v{n(h)}")


symbols = {
    "arrow.right": stroked("M4 12H20M14 6l6 6-6 6"),
    "arrow.left.arrow.right": stroked("M4 8H19M15 4l4 4-4 4M20 16H5M9 12l-4 4 4 4"),
    "arrow.up.arrow.down": stroked("M8 20V5M4 9l4-4 4 4M16 4v15M12 15l4 4 4-4"),
    "arrow.up.arrow.down.circle.fill": solid(
        circle(12, 12, 10) + poly(arrow_up(9, 5.5, 11)) + poly(rotate(arrow_up(15, 5.5, 11), 180, 15, 12))),
    "arrow.down.circle": stroked(circle(12, 12, 9.5) + "M12 7v10M8 13l4 4 4-4"),
    "arrow.up.forward.app": stroked("M11 5H6a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2v-5M10 14L20 4M14 4h6v6"),
    "app.fill": solid(rrect(3, 3, 18, 18, 5)),
    "checkmark.seal": stroked(poly([(12 + (10 if i % 2 == 0 else 8.4) * math.cos(math.radians(i * 15)),
                                     12 + (10 if i % 2 == 0 else 8.4) * math.sin(math.radians(i * 15)))
                                    for i in range(24)]) + "M8 12.5l2.8 2.8L16 9.5"),
    "chevron.up": stroked("M6 15l6-6 6 6", 2.2),
    "chevron.down": stroked("M6 9l6 6 6-6", 2.2),
    "doc.text": stroked(DOC + DOC_FOLD + "M9 12h6M9 15h6M9 18h4"),
    "doc.text.fill": solid(DOC_FILLED + lines(9, (12, 15, 18), (7, 7, 4.5))),
    "doc.richtext": stroked(DOC + DOC_FOLD + "M9 17h6") + solid("M8.5 14.5l2-3 1.5 2 1-1.2 1.8 2.2z"),
    "doc.richtext.fill": solid(DOC_FILLED + "M8.5 15l2.2-3.2 1.6 2.1 1.1-1.3 2.1 2.4z" + lines(8.5, (18,), (8,))),
    "doc.badge.plus": stroked(SMALL_DOC) + badge(poly(plus_shape(17.5, 17.5, 3.2, 1.6))),
    "doc.badge.ellipsis": stroked(SMALL_DOC) + badge(ellipsis(17.5, 17.5, 0.85, 2.3)),
    "doc.on.doc": stroked("M9 6V4.5A1.5 1.5 0 0 1 10.5 3h8A1.5 1.5 0 0 1 20 4.5v10a1.5 1.5 0 0 1-1.5 1.5H17"
                          + rrect(4, 7, 12, 14, 1.5)),
    "function": stroked("M14.5 4c-2 0-3 1-3.4 3L9.2 17.5C8.8 19.5 7.8 20.5 6 20.5M8 10h6M14 13l5 6.5M19 13l-5 6.5"),
    "hand.raised": stroked("M9 13V6.5a1.4 1.4 0 0 1 2.8 0V12M11.8 11.5V4.8a1.4 1.4 0 0 1 2.8 0V12M14.6 12V6"
                           "a1.4 1.4 0 0 1 2.8 0v7M17.4 13v-2a1.4 1.4 0 0 1 2.8 0v4a6.5 6.5 0 0 1-6.5 6.5h-1"
                           "c-2.5 0-4-1.2-5.5-3.2L4.5 14.5a1.4 1.4 0 0 1 2.2-1.8L9 15"),
    "info.circle": stroked(circle(12, 12, 9.5) + "M12 11v6") + solid(circle(12, 7.6, 1.2)),
    "key.fill": solid(circle(8, 12, 5) + circle(6.8, 12, 1.6))
    + solid(poly([(12.5, 10.9), (21, 10.9), (21, 15.5), (19, 15.5), (19, 13.1), (17.5, 13.1),
                  (17.5, 15), (15.5, 15), (15.5, 13.1), (12.5, 13.1)])),
    "line.3.horizontal.decrease": stroked("M4 7h16M7 12h10M10 17h4"),
    "line.3.horizontal.decrease.circle": stroked(circle(12, 12, 9.5) + "M7 9h10M9 12.5h6M11 16h2"),
    "list.bullet.rectangle": stroked(rrect(3, 4, 18, 16, 2) + "M10.5 9h6.5M10.5 12h6.5M10.5 15h6.5")
    + solid(circle(7.5, 9, 1) + circle(7.5, 12, 1) + circle(7.5, 15, 1)),
    "lock": solid(rrect(5, 11, 14, 10, 2)) + stroked("M8 11V8a4 4 0 0 1 8 0v3"),
    "magnifyingglass": stroked(circle(10.5, 10.5, 6) + "M15 15l5 5", 2),
    "minus": stroked("M5 12h14", 2.2),
    "plus": stroked("M12 5v14M5 12h14", 2.2),
    "minus.circle.fill": solid(circle(12, 12, 10) + poly(minus_shape())),
    "plus.circle.fill": solid(circle(12, 12, 10) + poly(plus_shape())),
    "xmark.circle.fill": solid(circle(12, 12, 10) + poly(rotate(plus_shape(arm=4.6, w=2), 45))),
    "pencil.circle.fill": solid(circle(12, 12, 10) + poly(rotate(
        [(10.8, 5.5), (13.2, 5.5), (13.2, 15.5), (12, 18), (10.8, 15.5)], 45))),
    "minus.square.fill": solid(rrect(3, 3, 18, 18, 3.5) + poly(minus_shape())),
    "plus.square.fill": solid(rrect(3, 3, 18, 18, 3.5) + poly(plus_shape())),
    "paintbrush.fill": solid(poly(rotate([(10.6, 1.5), (13.4, 1.5), (13.4, 11), (10.6, 11)], 45))
                             + "M9.4 13.2c-2.1-.3-3.9 1.3-3.9 3.4 0 1.6-.9 2.8-2.5 3.4 3.5 1.2 9.4.4 9.2-3.9z"),
    "rectangle.split.2x1": stroked(rrect(3, 5, 18, 14, 2) + "M12 5v14"),
    "rectangle.split.3x1": stroked(rrect(3, 5, 18, 14, 2) + "M9 5v14M15 5v14"),
    "rectangle.split.3x1.fill": solid(rrect(3, 5, 5.4, 14, 1.5), rrect(9.3, 5, 5.4, 14, 1),
                                      rrect(15.6, 5, 5.4, 14, 1.5)),
    "sparkles": solid("M10 5Q11 12 18 13Q11 14 10 21Q9 14 2 13Q9 12 10 5z",
                      "M18 2Q18.5 5.5 22 6Q18.5 6.5 18 10Q17.5 6.5 14 6Q17.5 5.5 18 2z"),
    "square.and.arrow.up": stroked("M8.5 10H6.5a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h11a1 1 0 0 0 1-1v-9a1 1 0 0 0-1-1h-2"
                                   "M12 15V3M8.5 6.5L12 3l3.5 3.5"),
    "square.grid.2x2.fill": solid(rrect(3, 3, 8, 8, 2), rrect(13, 3, 8, 8, 2), rrect(3, 13, 8, 8, 2),
                                  rrect(13, 13, 8, 8, 2)),
    "tablecells": grid_outline(3, 4, 18, 16),
    "tablecells.fill": solid(*[rrect(3 + c * 6.2, 4 + r * 5.5, 5.6, 4.9, 1) for r in range(3) for c in range(3)]),
    "tablecells.badge.ellipsis": stroked("M11 18H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h14a1 1 0 0 1 1 1v7"
                                         "M3 7.5h16M3 12.5h8M8 3v15M13.5 3v8") + badge(ellipsis(17.5, 17.5, 0.85, 2.3)),
    "text.alignleft": stroked("M4 6h16M4 10h10M4 14h16M4 18h10"),
    "text.viewfinder": stroked("M4 8V5a1 1 0 0 1 1-1h3M16 4h3a1 1 0 0 1 1 1v3M20 16v3a1 1 0 0 1-1 1h-3"
                               "M8 20H5a1 1 0 0 1-1-1v-3M8 9h8M8 12h8M8 15h5"),
}



def home_of(name):
    if only_folder:
        return only_folder
    return next((folder for folder, names in LOWER_HOMES.items() if name in names), APP_HOME)


homes = {only_folder} if only_folder else {APP_HOME, *LOWER_HOMES}
for folder in homes:
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("*.svg"):
        old.unlink()
for name, body in sorted(symbols.items()):
    (home_of(name) / f"{name}.svg").write_text(
        f'<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">{body}</svg>\n')
for folder in sorted(homes):
    print(f"{sum(1 for n in symbols if home_of(n) == folder)} symbols in {folder}")
