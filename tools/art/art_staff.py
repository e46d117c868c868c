# The staff pictures: clefs, accidentals and the whole note, light on pure
# black because the staff box copies them with a bitwise OR onto black.
#
# Sizes follow the staff box: lines 9 pixels apart (a step of 4.6), a head
# about two steps high, clefs within the 30-pixel clef area. The treble and
# C clefs are placed with their top on the top line, the bass clef 3 pixels
# lower; accidentals are placed 10 pixels above the head's top, so their
# middle row (14) meets the head's middle.
from art_common import Canvas, catmull, catmull_values, ellipse_points

INK = (240, 240, 240, 255)
PAPER = (0, 0, 0, 255)


def _finish(c):
    return c.result().convert("RGB")


def _stroke(c, points, widths, steps=10):
    path = catmull(points, steps)
    c.ribbon(path, catmull_values(widths, steps), INK)


def treble_clef():
    # Top row on the top line; rows 0, 9, 18, 27 and 36 are the lines, the
    # curl sits on the second line from the bottom (27).
    c = Canvas((24, 54), PAPER)
    pts = [(14.2, 26.2), (12.0, 23.6), (8.6, 25.0), (7.6, 29.4), (10.4, 33.4), (15.4, 34.0),
           (18.9, 30.4), (19.3, 25.0), (16.8, 20.2), (13.0, 15.6), (9.8, 11.0), (8.9, 6.4),
           (10.4, 2.6), (13.2, 0.9), (15.2, 2.2), (15.0, 5.8), (13.6, 10.2), (13.1, 20.0),
           (13.4, 30.0), (13.9, 40.0), (13.8, 45.2), (12.0, 48.9), (8.8, 49.4), (6.8, 47.2)]
    widths = [1.1, 1.3, 1.9, 2.3, 2.1, 1.8, 2.3, 2.7, 2.7, 2.6, 2.3, 1.8,
              1.4, 1.2, 1.3, 1.5, 1.6, 1.6, 1.6, 1.6, 1.6, 1.5, 1.4, 1.4]
    _stroke(c, pts, widths)
    c.dot((8.4, 46.6), 2.7, INK)
    return _finish(c)


def bass_clef():
    # Placed 3 pixels below the top line: row 6 is the F line (second from
    # the top), rows 15 and 24 the next lines.
    c = Canvas((26, 30), PAPER)
    pts = [(3.6, 4.6), (6.8, 1.4), (12.0, 0.9), (16.6, 3.4), (18.3, 8.4), (17.0, 14.2),
           (13.2, 19.6), (7.8, 24.0), (2.0, 27.4)]
    widths = [1.6, 1.6, 1.9, 2.6, 3.3, 3.1, 2.5, 1.7, 1.0]
    _stroke(c, pts, widths)
    c.dot((5.6, 6.2), 3.2, INK)
    c.dot((22.6, 2.0), 1.7, INK)
    c.dot((22.6, 10.4), 1.7, INK)
    return _finish(c)


def c_clef():
    # Like the treble clef, top row on the top line; it centres on the
    # middle line (row 18).
    c = Canvas((24, 38), PAPER)
    c.rect((1, 0, 5, 37), INK)
    c.rect((6, 0, 7, 37), INK)
    upper = [(8.0, 17.6), (10.8, 13.4), (14.2, 9.9), (18.6, 8.6), (20.9, 4.8), (19.2, 1.2),
             (15.2, 0.8), (13.4, 2.4)]
    widths = [1.0, 1.3, 1.9, 2.6, 2.8, 2.3, 1.6, 1.4]
    _stroke(c, upper, widths)
    c.dot((14.2, 3.2), 2.3, INK)
    lower = [(x, 36.4 - y) for x, y in upper]
    _stroke(c, lower, widths)
    c.dot((14.2, 36.4 - 3.2), 2.3, INK)
    return _finish(c)


def sharp():
    c = Canvas((11, 28), PAPER)
    # The upright strokes sit on whole columns 3 and 7, which a shrinking
    # copy to 6 pixels wide keeps.
    c.rect((3, 3.6, 4.5, 27.4), INK)
    c.rect((7, 0.6, 8.5, 24.4), INK)
    c.polygon([(0.6, 9.4), (10.4, 6.9), (10.4, 9.9), (0.6, 12.4)], INK)
    c.polygon([(0.6, 18.4), (10.4, 15.9), (10.4, 18.9), (0.6, 21.4)], INK)
    return _finish(c)


def flat():
    # Same box as the sharp: the staff erases an accidental by the sharp's
    # rectangle. The bowl's middle is row 14.
    c = Canvas((11, 28), PAPER)
    c.rect((3, 0.6, 4.5, 19.8), INK)
    bowl = [(3.8, 13.6), (6.4, 10.8), (9.2, 10.6), (10.2, 13.0), (8.2, 16.6), (3.8, 19.8)]
    _stroke(c, bowl, [1.0, 1.8, 2.3, 2.6, 2.0, 1.2])
    return _finish(c)


def whole_note():
    # 20 wide so that the head is centred under the ledger lines (which run
    # 5 pixels either side of the picture); 9 rows high.
    c = Canvas((20, 9), PAPER)
    c.polygon(ellipse_points((10.0, 4.5), 7.4, 4.45, 72), INK)
    c.polygon(ellipse_points((10.0, 4.5), 3.4, 2.1, 48, rot=-38), PAPER)
    return _finish(c)


PICTURES = {
    "treble-clef.bmp": treble_clef,
    "bass-clef.bmp": bass_clef,
    "c-clef.bmp": c_clef,
    "sharp.bmp": sharp,
    "flat.bmp": flat,
    "whole-note.bmp": whole_note,
}
