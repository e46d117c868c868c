# Instrument pictures: a thumbnail (87 x 47 JPEG on a dark ground, shown in
# the main window's black frame) and a hint picture (160 x 110 BMP on the
# instrument's hint colour) for every instrument of the data folder.
#
# Each instrument is a list of drawing operations in its own units, lying
# along x with the body on the left; the same list is fitted, turned and
# scaled into either picture.
import math

from PIL import Image, ImageChops

from art_common import (Canvas, blur, catmull, composite, ellipse_points, mix, paste_colour,
                        shade, smooth, vertical_gradient)

THUMB_SIZE = (87, 47)
HINT_SIZE = (160, 110)

# Operations:
#   ("poly", points, rgba)
#   ("burst", points, centre, inner_rgb, outer_rgb)  shaded towards centre
#   ("line", points, rgba, width)
#   ("dot", centre, radius, rgba)
#   ("clip", points, [operations])                    inner ones cut to points


def _mirror(top):
    return [(x, -y) for x, y in reversed(top)]


def outline(top, start, end, steps=8):
    """A closed smooth outline symmetric about y = 0 through start, the
    points of the upper side (y < 0) and end."""
    return catmull([start] + top + [end] + _mirror(top), steps, closed=True)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def taper(x0, x1, h0, h1):
    """A strip along x from x0 to x1, half width h0 at x0 and h1 at x1."""
    return [(x0, -h0), (x1, -h1), (x1, h1), (x0, h0)]


def circle(c, r, n=40):
    return ellipse_points(c, r, r, n)


def frets(nut, bridge, first_x, half_at, count, colour, width=0.35):
    """Fret lines between the nut and first_x (the neck's end on the body),
    placed along the scale nut..bridge; half_at(x) is the board's half width."""
    ops = []
    scale = nut - bridge
    for n in range(1, count + 1):
        x = nut - scale * (1 - 2 ** (-n / 12.0))
        if x <= first_x:
            break
        h = half_at(x)
        ops.append(("line", [(x, -h), (x, h)], colour, width))
    return ops


def fret_x(nut, bridge, n):
    return nut - (nut - bridge) * (1 - 2 ** (-n / 12.0))


def strings(count, x0, spread0, x1, spread1, colour=(236, 232, 220, 210), width=0.26):
    """The strings; the thumbnail draws them fainter (see _render)."""
    ops = []
    for i in range(count):
        t = (i / float(count - 1)) - 0.5
        ops.append(("line", [(x0, t * 2 * spread0), (x1, t * 2 * spread1)], colour, width, "string"))
    return ops


def button(points, colour):
    """A tuner button or similar small part, with a darker edge."""
    return [("poly", points, colour + (255,)), ("line", points + [points[0]], shade(colour, 0.5) + (255,), 0.28)]


def board(x0, x1, h0, h1):
    return lambda x: h0 + (h1 - h0) * (x - x0) / float(x1 - x0)


# ---------------------------------------------------------------------------
# The instruments
# ---------------------------------------------------------------------------

def acoustic_guitar(classical=False):
    top = [(0.6, -6.2), (2.6, -12.6), (6.6, -17.3), (12.0, -19.0), (18.0, -18.4), (23.0, -15.6),
           (27.4, -13.0), (32.0, -13.6), (37.5, -14.6), (42.5, -13.3), (46.3, -9.2), (47.9, -4.0)]
    if classical:
        top = [(0.6, -6.0), (2.6, -12.0), (6.6, -16.4), (12.0, -17.8), (18.0, -17.0), (23.0, -14.4),
               (27.4, -12.4), (32.0, -13.2), (37.5, -13.8), (42.5, -12.4), (46.3, -8.6), (47.9, -3.8)]
    body = outline(top, (0.0, 0.0), (48.4, 0.0))
    if classical:
        wood_in, wood_out = (244, 214, 158), (196, 142, 80)
        side = (120, 62, 30)
    else:
        wood_in, wood_out = (240, 178, 84), (62, 26, 10)
        side = (40, 18, 8)
    nut = 92.0 if classical else 90.0
    bridge = 12.6
    half = board(46.0, nut, 2.7 if classical else 2.5, 2.55 if classical else 2.15)
    ops = [
        ("poly", [(x * 1.012 - 0.25, y * 1.03) for x, y in body], side + (255,)),
        ("burst", body, (20.0, 0.0), wood_in, wood_out),
        ("line", body + [body[0]], (238, 228, 204, 255), 0.55),
    ]
    # Sound hole and rosette.
    hole = (33.5, 0.0)
    if classical:
        for r, col in ((6.2, (40, 90, 60, 255)), (5.6, (190, 60, 40, 255)), (5.1, (235, 220, 180, 255))):
            ops.append(("poly", circle(hole, r), col))
    else:
        ops.append(("poly", circle(hole, 6.0), (30, 16, 8, 255)))
        ops.append(("poly", circle(hole, 5.4), wood_in + (255,)))
        ops.append(("poly", circle(hole, 5.1), (30, 16, 8, 255)))
        ops.append(("poly", circle(hole, 4.8), mix(wood_in, wood_out, 0.15) + (255,)))
        guard = catmull([(28.6, 5.4), (31.5, 10.6), (37.0, 11.6), (40.5, 7.4), (39.5, 4.6), (37.2, 4.6),
                         (35.0, 6.6), (31.8, 6.0)], 6, closed=True)
        ops.append(("poly", guard, (44, 20, 10, 235)))
    ops.append(("poly", circle(hole, 4.4), (12, 8, 6, 255)))
    # Bridge.
    if classical:
        ops.append(("poly", rect(9.4, -8.6, 14.0, 8.6), (70, 36, 20, 255)))
        ops.append(("poly", rect(9.6, -6.0, 11.0, 6.0), (205, 170, 120, 255)))
    else:
        br = catmull([(10.2, -8.2), (13.8, -7.6), (13.8, 7.6), (10.2, 8.2), (11.0, 0.0)], 5, closed=True)
        ops.append(("poly", br, (34, 18, 10, 255)))
    ops.append(("line", [(bridge, -4.2), (bridge, 4.2)], (240, 232, 214, 255), 0.6))
    # Neck, board, frets and inlays.
    heel = 44.0
    ops.append(("poly", taper(heel, nut, half(heel) + 0.35, half(nut) + 0.3), (118, 66, 30, 255)))
    ops.append(("poly", taper(heel + 1.0, nut, half(heel), half(nut)),
                (28, 20, 16, 255) if classical else (58, 32, 20, 255)))
    ops += frets(nut, bridge, heel + 1.2, half, 20, (205, 200, 186, 255))
    if not classical:
        for n in (3, 5, 7, 9, 15, 17):
            x = (fret_x(nut, bridge, n) + fret_x(nut, bridge, n - 1)) / 2
            if x > heel + 1.5:
                ops.append(("dot", (x, 0.0), 0.55, (232, 226, 210, 255)))
        x = (fret_x(nut, bridge, 12) + fret_x(nut, bridge, 11)) / 2
        ops += [("dot", (x, -1.1), 0.5, (232, 226, 210, 255)), ("dot", (x, 1.1), 0.5, (232, 226, 210, 255))]
    ops.append(("poly", rect(nut, -half(nut) - 0.2, nut + 0.8, half(nut) + 0.2), (236, 228, 206, 255)))
    # Headstock with three tuners a side.
    if classical:
        head = [(nut + 0.8, -2.9), (nut + 13.5, -3.5), (nut + 14.6, -2.2), (nut + 14.0, 0.0),
                (nut + 14.6, 2.2), (nut + 13.5, 3.5), (nut + 0.8, 2.9)]
        ops.append(("poly", head, (84, 42, 20, 255)))
        ops.append(("poly", rect(nut + 3.0, -1.9, nut + 12.6, -0.7), (14, 10, 8, 255)))
        ops.append(("poly", rect(nut + 3.0, 0.7, nut + 12.6, 1.9), (14, 10, 8, 255)))
        for k in range(3):
            x = nut + 4.4 + k * 3.2
            for s in (-1, 1):
                ops.append(("poly", rect(x - 0.5, s * 3.1, x + 0.5, s * 5.2), (200, 176, 110, 255)))
                ops += button(rect(x - 0.9, s * 5.0, x + 0.9, s * 6.2), (236, 230, 214))
    else:
        head = [(nut + 0.8, -2.6), (nut + 13.0, -4.0), (nut + 14.2, -3.2), (nut + 14.2, 3.2),
                (nut + 13.0, 4.0), (nut + 0.8, 2.6)]
        ops.append(("poly", head, (36, 20, 12, 255)))
        for k in range(3):
            x = nut + 4.0 + k * 3.6
            for s in (-1, 1):
                ops.append(("poly", rect(x - 0.45, s * 3.0, x + 0.45, s * 5.0), (206, 196, 160, 255)))
                ops += button(catmull([(x - 1.0, s * 4.8), (x + 1.0, s * 4.8), (x + 1.1, s * 6.4),
                                       (x - 1.1, s * 6.4)], 4, closed=True), (214, 200, 150))
                ops.append(("dot", (x, s * 1.6), 0.55, (220, 212, 180, 255)))
    ops += strings(6, bridge, 3.4, nut + 0.4, 2.0 if classical else 1.8)
    return ops


def electric_body():
    return catmull([(0.0, 0.0), (1.5, -9.5), (6.0, -15.5), (12.5, -17.2), (19.0, -15.2), (24.0, -12.2),
                    (29.5, -13.5), (35.0, -16.8), (40.5, -17.2), (42.8, -15.2), (41.5, -11.8), (37.5, -7.2),
                    (36.4, -3.3), (36.4, 3.3), (37.5, 7.5), (39.5, 11.0), (38.5, 13.8), (34.5, 14.5),
                    (29.0, 13.2), (24.0, 12.6), (18.5, 15.8), (12.0, 17.4), (5.5, 15.5), (1.4, 9.6)],
                   8, closed=True)


def inline_head(nut, tuners, length, colour, knob):
    """A headstock with all tuners on the upper side."""
    head = catmull([(nut + 0.6, -2.2), (nut + 2.5, -3.6), (nut + length * 0.6, -4.8), (nut + length, -5.4),
                    (nut + length + 1.8, -4.0), (nut + length + 1.2, -1.4), (nut + length - 1.5, 1.6),
                    (nut + length * 0.5, 2.6), (nut + 0.6, 2.2)], 6, closed=False)
    ops = [("poly", head, colour + (255,))]
    step = (length - 3.0) / max(tuners - 1, 1)
    for k in range(tuners):
        x = nut + 2.6 + k * step
        ops.append(("poly", rect(x - 0.45, -6.6, x + 0.45, -4.0), (200, 200, 206, 255)))
        ops += button(catmull([(x - knob, -6.4), (x + knob, -6.4), (x + knob * 1.1, -8.2),
                               (x - knob * 1.1, -8.2)], 4, closed=True), (196, 196, 204))
        ops.append(("dot", (x, -2.6), 0.55, (190, 190, 196, 255)))
    return ops


def electric_guitar():
    body = electric_body()
    bridge, nut = 11.0, 86.0
    half = board(36.0, nut, 2.5, 2.1)
    guard = catmull([(14.0, -10.5), (22.0, -10.0), (30.0, -10.6), (36.0, -6.0), (37.6, 1.0), (35.6, 7.4),
                     (27.0, 10.2), (17.0, 9.6), (13.0, 5.0)], 6, closed=True)
    ops = [
        ("poly", [(x * 1.01 - 0.2, y * 1.03) for x, y in body], (60, 6, 6, 255)),
        ("burst", body, (18.0, 0.0), (232, 48, 40), (104, 8, 10)),
        ("poly", guard, (242, 238, 228, 255)),
        ("line", guard + [guard[0]], (40, 40, 40, 160), 0.3),
    ]
    for x in (16.5, 23.0, 29.5):
        ops.append(("poly", catmull([(x - 0.9, -3.6), (x + 0.9, -3.6), (x + 0.9, 3.6), (x - 0.9, 3.6)], 3,
                                    closed=True), (28, 28, 30, 255)))
        for k in range(6):
            ops.append(("dot", (x, -2.5 + k), 0.28, (190, 190, 196, 255)))
    ops.append(("poly", rect(7.8, -4.8, 12.6, 4.8), (196, 196, 202, 255)))
    ops += [("dot", (10.0 + k * 4.2, 8.6 + k * 0.2), 1.1, (230, 228, 220, 255)) for k in range(3)]
    ops.append(("poly", taper(35.0, nut, half(36.0), half(nut)), (226, 186, 118, 255)))
    ops += frets(nut, bridge, 37.0, half, 22, (150, 146, 136, 255), 0.3)
    for n in (3, 5, 7, 9, 15, 17, 19):
        x = (fret_x(nut, bridge, n) + fret_x(nut, bridge, n - 1)) / 2
        if x > 37.5:
            ops.append(("dot", (x, 0.0), 0.5, (30, 24, 20, 255)))
    ops.append(("poly", rect(nut, -half(nut) - 0.1, nut + 0.6, half(nut) + 0.1), (240, 236, 222, 255)))
    ops += inline_head(nut, 6, 14.0, (226, 186, 118), 0.7)
    ops += strings(6, bridge, 2.6, nut + 0.3, 1.7)
    return ops


def electric_bass(fretless=False):
    body = catmull([(0.0, 0.0), (1.6, -10.5), (6.5, -16.6), (13.0, -18.2), (19.5, -16.0), (25.0, -13.0),
                    (31.0, -14.6), (37.5, -18.6), (44.0, -19.2), (46.2, -17.0), (44.5, -13.0), (40.0, -7.8),
                    (38.8, -3.2), (38.8, 3.2), (40.0, 7.6), (42.2, 11.4), (41.0, 14.3), (36.5, 15.2),
                    (30.5, 13.8), (25.0, 13.4), (19.0, 16.8), (12.5, 18.6), (5.8, 16.6), (1.5, 10.4)],
                   8, closed=True)
    bridge, nut = 10.0, 112.0
    half = board(38.0, nut, 2.7, 2.0)
    if fretless:
        wood_in, wood_out, edge = (226, 170, 104), (128, 72, 32), (90, 48, 20)
        guard_colour = (34, 30, 28, 255)
    else:
        wood_in, wood_out, edge = (70, 110, 200), (14, 26, 80), (10, 16, 50)
        guard_colour = (240, 236, 226, 255)
    guard = catmull([(15.0, -11.5), (25.0, -11.0), (33.0, -12.4), (39.5, -7.0), (40.6, 1.0), (38.2, 8.0),
                     (29.0, 11.0), (18.0, 10.6), (14.0, 5.0)], 6, closed=True)
    ops = [
        ("poly", [(x * 1.01 - 0.2, y * 1.03) for x, y in body], edge + (255,)),
        ("burst", body, (19.0, 0.0), wood_in, wood_out),
    ]
    if fretless:
        grain = []
        for k in range(-9, 10):
            y = k * 2.0
            grain.append(("line", [(x, y + 0.7 * math.sin(x / 4.0 + k)) for x in range(0, 48, 2)],
                          shade(wood_out, 0.8) + (70,), 0.35))
        ops.append(("clip", body, grain))
    ops += [("poly", guard, guard_colour), ("line", guard + [guard[0]], (20, 20, 20, 140), 0.3)]
    ops.append(("poly", catmull([(20.5, -4.2), (22.5, -4.2), (22.5, 0.3), (20.5, 0.3)], 3, closed=True),
                (24, 24, 26, 255)))
    ops.append(("poly", catmull([(22.5, -0.3), (24.5, -0.3), (24.5, 4.2), (22.5, 4.2)], 3, closed=True),
                (24, 24, 26, 255)))
    ops.append(("poly", catmull([(12.5, -4.4), (14.3, -4.4), (14.3, 4.4), (12.5, 4.4)], 3, closed=True),
                (24, 24, 26, 255)))
    ops.append(("poly", rect(6.6, -5.2, 11.2, 5.2), (196, 196, 202, 255)))
    ops += [("dot", (8.0 + k * 4.2, 9.6 + k * 0.3), 1.2, (30, 30, 32, 255)) for k in range(3)]
    ops.append(("poly", taper(37.5, nut, half(38.0), half(nut)), (120, 72, 36, 255)))
    ops.append(("poly", taper(38.5, nut, half(38.0) - 0.1, half(nut) - 0.1),
                (30, 24, 20, 255) if fretless else (64, 36, 22, 255)))
    if fretless:
        ops += frets(nut, bridge, 39.0, half, 24, (92, 82, 70, 200), 0.22)
    else:
        ops += frets(nut, bridge, 39.0, half, 24, (200, 196, 184, 255), 0.36)
        for n in (3, 5, 7, 9, 15, 17):
            x = (fret_x(nut, bridge, n) + fret_x(nut, bridge, n - 1)) / 2
            if x > 39.5:
                ops.append(("dot", (x, 0.0), 0.6, (232, 226, 210, 255)))
    ops.append(("poly", rect(nut, -half(nut) - 0.1, nut + 0.7, half(nut) + 0.1), (240, 236, 222, 255)))
    ops += inline_head(nut, 4, 16.0, (120, 72, 36) if fretless else (20, 30, 70), 1.3)
    ops += strings(4, bridge, 2.7, nut + 0.3, 1.5, width=0.34)
    return ops


def ukulele():
    top = [(0.5, -5.0), (2.2, -9.0), (5.5, -11.2), (9.5, -11.4), (13.5, -9.8), (16.5, -8.0),
           (19.5, -8.4), (23.5, -9.2), (27.0, -8.0), (29.5, -5.0), (30.6, -2.0)]
    body = outline(top, (0.0, 0.0), (31.0, 0.0))
    bridge, nut = 7.0, 55.0
    half = board(29.0, nut, 2.2, 1.9)
    ops = [
        ("poly", [(x * 1.012 - 0.2, y * 1.035) for x, y in body], (80, 36, 14, 255)),
        ("burst", body, (12.0, 0.0), (226, 150, 70), (120, 58, 22)),
        ("line", body + [body[0]], (238, 222, 190, 255), 0.45),
        ("poly", circle((21.0, 0.0), 4.2), (238, 222, 190, 255)),
        ("poly", circle((21.0, 0.0), 3.7), (16, 10, 6, 255)),
        ("poly", rect(5.4, -5.0, 8.6, 5.0), (44, 22, 10, 255)),
        ("line", [(bridge, -2.8), (bridge, 2.8)], (240, 232, 214, 255), 0.5),
        ("poly", taper(28.0, nut, half(29.0) + 0.3, half(nut) + 0.25), (130, 72, 32, 255)),
        ("poly", taper(29.0, nut, half(29.0), half(nut)), (50, 30, 20, 255)),
    ]
    ops += frets(nut, bridge, 29.5, half, 18, (205, 200, 186, 255), 0.24)
    for n in (5, 7, 10):
        x = (fret_x(nut, bridge, n) + fret_x(nut, bridge, n - 1)) / 2
        ops.append(("dot", (x, 0.0), 0.5, (232, 226, 210, 255)))
    ops.append(("poly", rect(nut, -half(nut) - 0.15, nut + 0.7, half(nut) + 0.15), (236, 228, 206, 255)))
    head = [(nut + 0.7, -2.3), (nut + 9.0, -3.3), (nut + 10.2, -2.2), (nut + 9.6, 0.0), (nut + 10.2, 2.2),
            (nut + 9.0, 3.3), (nut + 0.7, 2.3)]
    ops.append(("poly", head, (96, 46, 18, 255)))
    for k in range(2):
        x = nut + 3.4 + k * 3.8
        for s in (-1, 1):
            ops.append(("poly", rect(x - 0.45, s * 2.6, x + 0.45, s * 4.6), (210, 200, 170, 255)))
            ops += button(catmull([(x - 1.1, s * 4.4), (x + 1.1, s * 4.4), (x + 1.2, s * 6.0),
                                   (x - 1.2, s * 6.0)], 4, closed=True), (236, 230, 214))
            ops.append(("dot", (x, s * 1.3), 0.5, (226, 218, 190, 255)))
    ops += strings(4, bridge, 2.2, nut + 0.3, 1.4, width=0.3)
    return ops


def violin_family(double_bass=False):
    if double_bass:
        top = [(0.6, -7.0), (2.8, -13.4), (7.5, -17.0), (13.5, -17.6), (19.0, -15.8), (22.5, -13.6),
               (24.2, -14.4), (25.5, -11.6), (29.5, -10.4), (33.5, -11.2), (35.2, -13.4), (37.0, -12.6),
               (41.5, -12.4), (46.0, -10.8), (50.0, -7.4), (54.0, -4.2), (57.0, -2.8)]
        body = outline(top, (0.0, 0.0), (57.6, 0.0))
        bridge_x, nut, end = 23.0, 100.0, 109.0
        board_from, half_body, half_nut = 24.0, 3.4, 1.9
        wood_in, wood_out = (190, 96, 38), (70, 26, 8)
        f_at, f_len, f_y = 21.0, 11.5, 7.0
    else:
        top = [(0.5, -5.0), (2.5, -8.8), (6.0, -10.4), (9.5, -10.0), (11.5, -8.8), (12.3, -9.5),
               (13.2, -7.0), (16.0, -6.0), (19.0, -6.3), (20.8, -7.4), (21.5, -8.6), (23.5, -8.6),
               (27.0, -8.3), (31.0, -7.0), (34.5, -4.2)]
        body = outline(top, (0.0, 0.0), (36.0, 0.0))
        bridge_x, nut, end = 14.5, 52.0, 60.5
        board_from, half_body, half_nut = 21.0, 2.1, 1.2
        wood_in, wood_out = (222, 120, 38), (104, 40, 10)
        f_at, f_len, f_y = 12.0, 6.6, 4.3
    half = board(board_from, nut, half_body, half_nut)
    ops = [
        ("poly", [(x * 1.01 - 0.2, y * 1.035) for x, y in body], shade(wood_out, 0.7) + (255,)),
        ("burst", body, (body[0][0] + (bridge_x - body[0][0]) * 0.9, 0.0), wood_in, wood_out),
        ("line", body + [body[0]], shade(wood_out, 0.55) + (255,), 0.45),
    ]
    # f-holes.
    for s in (-1, 1):
        path = catmull([(f_at, s * (f_y - 0.8)), (f_at + f_len * 0.3, s * (f_y + 0.3)),
                        (f_at + f_len * 0.7, s * (f_y - 0.2)), (f_at + f_len, s * (f_y + 0.9))], 6)
        ops.append(("line", path, (26, 12, 6, 255), 0.55 if not double_bass else 0.9))
        ops.append(("dot", path[0], 0.75 if not double_bass else 1.2, (26, 12, 6, 255)))
        ops.append(("dot", path[-1], 0.75 if not double_bass else 1.2, (26, 12, 6, 255)))
    # Tailpiece, bridge, fingerboard, neck, pegbox and scroll.
    tail0, tail1 = (2.0, 9.5) if not double_bass else (2.5, 13.0)
    tw = 1.2 if not double_bass else 0.85
    ops.append(("poly", catmull([(tail0, -tw * half_body), (tail1, -half_body * 0.8), (tail1, half_body * 0.8),
                                 (tail0, tw * half_body)], 4, closed=True), (20, 16, 14, 255)))
    ops.append(("line", [(bridge_x, -half_body * 1.5), (bridge_x, half_body * 1.5)], (236, 206, 150, 255),
                0.8 if not double_bass else 1.3))
    ops.append(("poly", taper(board_from, nut + 0.6, half(board_from) + 0.25, half(nut) + 0.4),
                shade(wood_in, 0.8) + (255,)))
    ops.append(("poly", taper(board_from, nut, half(board_from), half(nut)), (16, 14, 13, 255)))
    box = [(nut + 0.6, -half_nut - 0.2), (end - 3.0, -half_nut - 0.5), (end - 3.0, half_nut + 0.5),
           (nut + 0.6, half_nut + 0.2)]
    ops.append(("poly", box, shade(wood_in, 0.8) + (255,)))
    ops.append(("poly", rect(nut + 1.4, -half_nut * 0.45, end - 3.6, half_nut * 0.45), (30, 14, 6, 255)))
    scroll_r = half_nut + 0.9
    sc = (end - scroll_r, 0.0)
    ops.append(("poly", circle(sc, scroll_r), shade(wood_in, 0.85) + (255,)))
    spiral = [(sc[0] + scroll_r * (0.85 - 0.6 * t) * math.cos(6.0 * t + 1.0),
               sc[1] + scroll_r * (0.85 - 0.6 * t) * math.sin(6.0 * t + 1.0)) for t in
              [i / 30.0 for i in range(31)]]
    ops.append(("line", spiral, shade(wood_out, 0.6) + (255,), 0.35 if not double_bass else 0.5))
    pegs = 4
    for k in range(pegs):
        x = nut + 1.8 + k * (end - nut - 5.5) / (pegs - 1)
        s = -1 if k % 2 == 0 else 1
        if double_bass:
            ops.append(("poly", rect(x - 0.35, s * (half_nut + 0.3), x + 0.35, s * (half_nut + 2.6)),
                        (200, 186, 140, 255)))
            ops.append(("poly", circle((x, s * (half_nut + 3.4)), 1.0), (210, 196, 150, 255)))
        else:
            ops.append(("poly", catmull([(x - 0.35, s * (half_nut + 0.3)), (x + 0.35, s * (half_nut + 0.3)),
                                         (x + 0.7, s * (half_nut + 2.6)), (x - 0.7, s * (half_nut + 2.6))],
                                        3, closed=True), (22, 16, 14, 255)))
    if double_bass:
        ops.append(("poly", rect(-4.0, -0.45, 0.4, 0.45), (150, 150, 156, 255)))
    else:
        ops.append(("poly", catmull([(1.0, 3.2), (4.2, 2.9), (4.6, 5.8), (2.4, 7.0), (1.0, 5.6)], 4, closed=True),
                    shade(wood_out, 0.45) + (255,)))
    ops += strings(4, tail1 - 0.4, half_body * 0.8, nut + 0.3, half_nut * 0.75, (228, 224, 214, 220),
                   0.22 if not double_bass else 0.34)
    return ops


def generic_instrument():
    return acoustic_guitar()


# Instrument names of the description files to drawings; the first word
# found in the lower-case name decides.
DRAWINGS = [
    ("double bass", lambda: violin_family(double_bass=True)),
    ("contrabass", lambda: violin_family(double_bass=True)),
    ("fretless", lambda: electric_bass(fretless=True)),
    ("bass", electric_bass),
    ("classical", lambda: acoustic_guitar(classical=True)),
    ("nylon", lambda: acoustic_guitar(classical=True)),
    ("electric", electric_guitar),
    ("ukulele", ukulele),
    ("violin", violin_family),
    ("fiddle", violin_family),
    ("viola", violin_family),
    ("cello", lambda: violin_family(double_bass=True)),
    ("guitar", acoustic_guitar),
]


def drawing_for(name):
    low = name.lower()
    for word, make in DRAWINGS:
        if word in low:
            return make()
    return None


# ---------------------------------------------------------------------------
# Fitting and rendering
# ---------------------------------------------------------------------------

def _points(ops):
    for op in ops:
        kind = op[0]
        if kind in ("poly", "burst"):
            for p in op[1]:
                yield p, 0.0
        elif kind == "line":
            for p in op[1]:
                yield p, op[3] / 2.0
        elif kind == "dot":
            yield op[1], op[2]
        elif kind == "clip":
            for p in op[1]:
                yield p, 0.0


def _fit(ops, size, angle, margin):
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    xs, ys = [], []
    for (x, y), r in _points(ops):
        u, v = x * ca - y * sa, x * sa + y * ca
        xs += [u - r, u + r]
        ys += [v - r, v + r]
    bw, bh = max(xs) - min(xs), max(ys) - min(ys)
    k = min((size[0] - 2 * margin[0]) / bw, (size[1] - 2 * margin[1]) / bh)
    ox = size[0] / 2.0 - k * (min(xs) + max(xs)) / 2.0
    oy = size[1] / 2.0 - k * (min(ys) + max(ys)) / 2.0
    return lambda p: (ox + k * (p[0] * ca - p[1] * sa), oy + k * (p[0] * sa + p[1] * ca)), k


def _render(ops, size, tf, k, string_alpha=None):
    c = Canvas(size)
    for op in ops:
        kind = op[0]
        if kind == "poly":
            c.polygon([tf(p) for p in op[1]], op[2])
        elif kind == "burst":
            pts, centre, inner, outer = op[1], op[2], op[3], op[4]
            steps = 24
            for i in range(steps):
                t = i / float(steps)
                f = 1.0 - 0.92 * t
                ring = [(centre[0] + (x - centre[0]) * f, centre[1] + (y - centre[1]) * f) for x, y in pts]
                c.polygon([tf(p) for p in ring], mix(outer, inner, smooth(t * 1.25)) + (255,))
        elif kind == "line":
            colour = op[2]
            if len(op) > 4 and op[4] == "string" and string_alpha is not None:
                colour = colour[:3] + (string_alpha,)
            c.line([tf(p) for p in op[1]], colour, op[3] * k, caps=False)
        elif kind == "dot":
            c.dot(tf(op[1]), op[2] * k, op[3])
        elif kind == "clip":
            inner = _render(op[2], size, tf, k, string_alpha)
            clip = Canvas(size)
            clip.polygon([tf(p) for p in op[1]], (255, 255, 255, 255))
            a = inner.img.split()[3]
            inner.img.putalpha(ImageChops.multiply(a, clip.img.split()[3]))
            c.img.alpha_composite(inner.img)
    return c


def _silhouette(layer):
    return layer.split()[3]


def thumbnail(ops):
    """87 x 47 on a dark ground with a soft light behind the instrument."""
    size = THUMB_SIZE
    ground = vertical_gradient(size, (40, 41, 44), (8, 8, 9))
    glow = Canvas(size)
    glow.polygon(ellipse_points((size[0] / 2.0, size[1] * 0.55), size[0] * 0.42, size[1] * 0.36, 48),
                 (110, 112, 118, 120))
    ground = composite(ground, blur(glow.result(), 8))
    tf, k = _fit(ops, size, -9.0, (4.0, 3.0))
    layer = _render(ops, size, tf, k, string_alpha=110).result()
    shadow = blur(_silhouette(layer), 1.6).point(lambda v: v * 3 // 4)
    out = ground.copy()
    paste_colour(out, (0, 0, 0), _offset(shadow, 1, 2))
    return composite(out, layer)


def hint_picture(ops, colour):
    """160 x 110 on the hint colour, the instrument turned up to the right."""
    size = HINT_SIZE
    out = Image.new("RGB", size, colour)
    tf, k = _fit(ops, size, -30.0, (8.0, 6.0))
    layer = _render(ops, size, tf, k).result()
    shadow = blur(_silhouette(layer), 2.2).point(lambda v: v * 2 // 5)
    paste_colour(out, shade(colour, 0.55), _offset(shadow, 2, 3))
    out = composite(out, layer)
    # The hint draws its picture keyed on the bottom-left pixel: keep it the
    # hint colour.
    out.putpixel((0, size[1] - 1), colour)
    return out


def _offset(img, dx, dy):
    out = Image.new(img.mode, img.size, 0)
    out.paste(img, (dx, dy))
    return out
