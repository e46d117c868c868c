# The main window's skin and mask and the small pictures placed on it: logo,
# microphone, play/stop, pitch arrows, needle cover, indicator lamps and the
# slider thumb.
#
# One look for every window: dark brushed graphite, a lighter header band,
# black recessed display areas with a thin dark rim above and a light one
# below, and a pale readout for the detected frequency, whose label draws
# dark text. Pictures that sit on the skin are drawn over the skin's own
# pixels at their place, so they blend in whether or not they are drawn
# transparently.
import math

from PIL import Image, ImageChops, ImageDraw

from art_common import (Canvas, arc, blur, brushed, composite,
                        mix, paste_colour, shade, shifted, vertical_gradient)

W, H = 650, 451

# Component rectangles (left, top, right, bottom; right and bottom excluded)
# that the skin is drawn around.
LOGO = (16, 8, 209, 46)
HEADER_TRAY = (245, 14, 614, 41)     # mode, language, help and exit buttons
BLACK_LEFT = (7, 56, 295, 108)       # thumbnail, instrument and tuning frames
BLACK_RIGHT = (292, 55, 618, 203)    # staff and target frame, message line
CORDS = (104, 127, 192, 392)         # the strings
STRINGS_PANEL = (7, 116, 198, 403)   # the strings and their buttons
SLIDERS = ((206, 307, 239, 407), (298, 307, 331, 407))
AUDIO_WELL = (336, 284, 391, 411)    # microphone, level bar, play/stop, play mode
READOUT = (455, 229, 636, 279)       # detected frequency and its unit
DIAL = (486, 288, 641, 443)          # the needle's paint box
PIVOT = (490, 292)                   # where the needle turns (the box inset by 4)
MIC = (342, 288)
PLAY_STOP = (349, 336)
ARROW_UP = (264, 282)
ARROW_DOWN = (261, 387)

# The needle (drawn by the window) is grey to 0.8 x 147 pixels from the pivot
# and black for 15 more; the dial's band lies under the black tip, and the
# in-tune dot sits just outside it at 45 degrees.
BAND_INNER, BAND_OUTER = 108.0, 134.0

GRAPHITE_TOP, GRAPHITE_BOTTOM = (62, 63, 66), (30, 31, 34)
HEADER_TOP, HEADER_BOTTOM = (84, 85, 89), (50, 51, 55)
TRAY = (18, 18, 20)
RIM_DARK = (8, 8, 9)
RIM_LIGHT = (104, 105, 109)
READOUT_TOP, READOUT_BOTTOM = (184, 192, 174), (150, 160, 142)
BAND_LIT = (150, 158, 142)
BAND_OFF = (44, 47, 43)
INK_GREY = (200, 201, 204)


def s_curve(p0, p1, n=16):
    """From p0 to p1, easing in and out vertically."""
    return [(p0[0] + (p1[0] - p0[0]) * i / float(n),
             p0[1] + (p1[1] - p0[1]) * (1 - math.cos(math.pi * i / n)) / 2) for i in range(n + 1)]


def main_outline():
    """The window's outline: a raised tab for the logo at the top left and a
    lower bulge for the dial at the bottom right, all corners rounded."""
    r = 18
    pts = arc((r, r), r, 180, 270)
    pts += s_curve((222, 0), (258, 10))
    pts += arc((W - r, 10 + r), r, 270, 360)
    pts += arc((W - r, H - r), r, 0, 90)
    pts += s_curve((484, H), (450, 424))
    pts += arc((r, 424 - r), r, 90, 180)
    return pts


def shape_alpha(size, outline):
    c = Canvas(size, (0, 0, 0, 0))
    c.polygon(outline, (255, 255, 255, 255))
    return c.result().split()[3]


def mask_of(alpha):
    return alpha.point(lambda v: 255 if v >= 128 else 0)


def edge_light(img, mask):
    """A thin rim along the outline: light on edges facing up and left, dark
    on those facing down and right, and a dark line just inside all round."""
    inner = ImageChops.multiply(mask, shifted(mask, 1, 1))
    inner = ImageChops.multiply(inner, shifted(mask, -1, -1))
    ring = ImageChops.subtract(mask, inner)
    up_left = ImageChops.subtract(mask, shifted(mask, 2, 2))
    down_right = ImageChops.subtract(mask, shifted(mask, -2, -2))
    paste_colour(img, (150, 151, 155), blur(up_left, 0.6).point(lambda v: v * 2 // 3))
    paste_colour(img, (14, 14, 15), blur(down_right, 0.6).point(lambda v: v * 3 // 4))
    paste_colour(img, (24, 24, 26), ring.point(lambda v: v * 3 // 4))


def recess(layer, box, radius=3.0, fill=None, dark=RIM_DARK, light=RIM_LIGHT):
    """A sunken area: a dark rim above and left, a light one below and right,
    one pixel outside box; box is filled with fill when given."""
    x0, y0, x1, y1 = box
    layer.rect((x0 - 1, y0 - 1, x1 + 2, y1 + 2), fill=light + (190,), radius=radius + 1)
    layer.rect((x0 - 2, y0 - 2, x1 + 1, y1 + 1), fill=dark + (230,), radius=radius + 1)
    layer.rect((x0, y0, x1, y1), fill=(fill or dark) + (255,), radius=radius)


def screw(layer, c):
    layer.dot(c, 4.6, (12, 12, 13, 200))
    layer.dot((c[0] - 0.3, c[1] - 0.3), 3.9, (120, 121, 125, 255))
    layer.dot((c[0] + 0.2, c[1] + 0.2), 3.4, (70, 71, 75, 255))
    layer.dot((c[0] - 0.6, c[1] - 0.6), 2.2, (92, 93, 97, 255))
    a = math.radians(35)
    dx, dy = 3.0 * math.cos(a), 3.0 * math.sin(a)
    layer.line([(c[0] - dx, c[1] - dy), (c[0] + dx, c[1] + dy)], (22, 22, 24, 255), 1.1, caps=False)


def dial(size, origin, lit):
    """The needle's scale as an RGBA layer: a quarter band around the pivot
    with a tick every 10 needle units (4.5 degrees), longer ones every 50,
    and a green-tinted mark at 0. origin is the pivot in the layer."""
    c = Canvas(size, (0, 0, 0, 0))
    band = BAND_LIT if lit else BAND_OFF
    edge = shade(band, 0.72)
    ox, oy = origin
    outer = arc((ox, oy), BAND_OUTER, 0, 90, 90)
    inner = arc((ox, oy), BAND_INNER, 90, 0, 90)
    c.polygon(outer + inner, band + (255,))
    c.line(arc((ox, oy), BAND_INNER + 0.5, 0, 90, 90), edge + (255,), 1.0, caps=False)
    c.line(arc((ox, oy), BAND_OUTER - 0.5, 0, 90, 90), shade(band, 1.12) + (255,), 1.0, caps=False)
    tick = (34, 36, 33, 255) if lit else (22, 23, 22, 255)
    for k in range(-100, 101, 10):
        a = math.radians(45 + k * 0.45)
        long_tick = k % 50 == 0
        r0 = BAND_OUTER - (8 if long_tick else 5)
        w = 1.6 if long_tick else 1.0
        colour = tick
        if k == 0:
            colour = (40, 150, 60, 255) if lit else (26, 60, 32, 255)
            r0 = BAND_OUTER - 14
            w = 2.0
        c.line([(ox + r0 * math.cos(a), oy + r0 * math.sin(a)),
                (ox + (BAND_OUTER - 1.2) * math.cos(a), oy + (BAND_OUTER - 1.2) * math.sin(a))],
               colour, w, caps=False)
    # The hub the needle turns on.
    hub = (96, 98, 102) if lit else (40, 41, 44)
    c.polygon([(ox, oy)] + arc((ox, oy), 9.0, 0, 90, 16), hub + (255,))
    c.polygon([(ox, oy)] + arc((ox, oy), 5.0, 0, 90, 12), shade(hub, 1.35) + (255,))
    return c.result()


def main_skin():
    """The skin (RGB) and the mask (L, 255 inside)."""
    alpha = shape_alpha((W, H), main_outline())
    mask = mask_of(alpha)
    img = brushed((W, H), GRAPHITE_TOP, GRAPHITE_BOTTOM, seed=1101)
    header = brushed((W, 49), HEADER_TOP, HEADER_BOTTOM, seed=1102, streak=6)
    img.paste(header, (0, 0))
    d = ImageDraw.Draw(img)
    d.line([(0, 49), (W, 49)], fill=(16, 16, 18))
    d.line([(0, 50), (W, 50)], fill=(92, 93, 97))
    # A soft shade under the header.
    fade = Image.new("L", (W, H), 0)
    fade.paste(Image.linear_gradient("L").resize((W, 10)).point(lambda v: (255 - v) // 6), (0, 51))
    paste_colour(img, (0, 0, 0), fade)

    layer = Canvas((W, H))
    recess(layer, HEADER_TRAY, 4, TRAY)
    recess(layer, STRINGS_PANEL, 5, (22, 22, 24))
    recess(layer, BLACK_LEFT, 2)
    recess(layer, BLACK_RIGHT, 2)
    recess(layer, CORDS, 1)
    recess(layer, AUDIO_WELL, 6, (26, 26, 29))
    for x0, y0, x1, y1 in SLIDERS:
        cx = x0 + 6 + 10
        recess(layer, (cx - 2, y0 + 8, cx + 2, y1 - 8), 2, (10, 10, 11))
    recess(layer, READOUT, 4, READOUT_BOTTOM)
    recess(layer, DIAL, 2)
    for c in ((229, 28), (631, 29), (21, 410), (438, 410)):
        screw(layer, c)
    img = composite(img, layer.result())

    # The readout: a pale face, lit from above, with a shadow inside its top
    # edge.
    rx0, ry0, rx1, ry1 = READOUT
    face = vertical_gradient((rx1 - rx0, ry1 - ry0), READOUT_TOP, READOUT_BOTTOM)
    inner_shadow = Image.new("L", face.size, 0)
    ImageDraw.Draw(inner_shadow).rectangle((0, 0, face.size[0], 2), fill=150)
    ImageDraw.Draw(inner_shadow).rectangle((0, 0, 1, face.size[1]), fill=110)
    paste_colour(face, (60, 64, 56), blur(inner_shadow, 1.2))
    rounded = Image.new("L", face.size, 0)
    ImageDraw.Draw(rounded).rounded_rectangle((0, 0, face.size[0] - 1, face.size[1] - 1), 4, fill=255)
    img.paste(face, (rx0, ry0), rounded)

    edge_light(img, mask)

    # The display areas: pure black, the staff is erased in black. The needle
    # box too, but for its scale: the needle's tip is drawn black, so the band
    # under the tip is light.
    d = ImageDraw.Draw(img)
    for box in (BLACK_LEFT, BLACK_RIGHT, CORDS, DIAL):
        d.rectangle((box[0], box[1], box[2] - 1, box[3] - 1), fill=(0, 0, 0))
    dial_layer = dial((DIAL[2] - DIAL[0], DIAL[3] - DIAL[1]), (PIVOT[0] - DIAL[0], PIVOT[1] - DIAL[1]), True)
    img.paste(composite(img.crop(DIAL), dial_layer), DIAL[:2])

    # Outside the region nothing shows; keep it black for tidy JPEG edges.
    black = Image.new("RGB", (W, H), (0, 0, 0))
    return Image.composite(img, black, alpha), mask


# ---------------------------------------------------------------------------
# Pictures on the skin
# ---------------------------------------------------------------------------

def letter_shapes(c, x, y, s, h, w):
    """The wordmark's letters T, U, N, E, R as polygons on canvas c, each w
    wide and h high with strokes s thick, from x; returns the right edge."""
    white = (255, 255, 255, 255)
    gap = s * 1.9
    # T
    c.rect((x, y, x + w, y + s), white)
    c.rect((x + w / 2 - s / 2, y, x + w / 2 + s / 2, y + h), white)
    x += w + gap
    # U
    bowl = w / 2.0
    c.rect((x, y, x + s, y + h - bowl), white)
    c.rect((x + w - s, y, x + w, y + h - bowl), white)
    c.polygon(arc((x + bowl, y + h - bowl), bowl, 0, 180, 28) + arc((x + bowl, y + h - bowl), bowl - s, 180, 0, 28), white)
    x += w + gap
    # N
    c.rect((x, y, x + s, y + h), white)
    c.rect((x + w - s, y, x + w, y + h), white)
    c.polygon([(x, y), (x + s * 1.15, y), (x + w, y + h), (x + w - s * 1.15, y + h)], white)
    x += w + gap
    # E
    c.rect((x, y, x + s, y + h), white)
    c.rect((x, y, x + w * 0.92, y + s), white)
    c.rect((x, y + h / 2 - s / 2, x + w * 0.78, y + h / 2 + s / 2), white)
    c.rect((x, y + h - s, x + w * 0.92, y + h), white)
    x += w * 0.92 + gap
    # R
    top = h * 0.56
    rb = top / 2.0
    c.rect((x, y, x + s, y + h), white)
    c.rect((x, y, x + w - rb, y + s), white)
    c.rect((x, y + top - s, x + w - rb, y + top), white)
    c.polygon(arc((x + w - rb, y + rb), rb, -90, 90, 24) + arc((x + w - rb, y + rb), rb - s, 90, -90, 24), white)
    c.polygon([(x + w * 0.42, y + top - s * 0.6), (x + w * 0.42 + s * 1.2, y + top - s * 0.6),
               (x + w, y + h), (x + w - s * 1.25, y + h)], white)
    return x + w


def logo(skin):
    """193 x 38: a small dial emblem and the word TUNER in brushed chrome
    letters, over the skin at the logo's place."""
    size = (LOGO[2] - LOGO[0], LOGO[3] - LOGO[1])
    base = skin.crop(LOGO)
    # Emblem: a quarter dial with its needle and the in-tune dot.
    em = Canvas(size)
    ex, ey = 6.0, 5.0
    em.polygon([(ex, ey)] + arc((ex, ey), 29.0, 0, 90, 30), (14, 14, 15, 255))
    em.polygon(arc((ex, ey), 28.0, 0, 90, 30) + arc((ex, ey), 20.5, 90, 0, 30), (150, 158, 142, 255))
    for k in range(-100, 101, 25):
        a = math.radians(45 + k * 0.45)
        em.line([(ex + 23.5 * math.cos(a), ey + 23.5 * math.sin(a)),
                 (ex + 27.5 * math.cos(a), ey + 27.5 * math.sin(a))], (40, 42, 38, 255), 0.9, caps=False)
    a = math.radians(45 - 8 * 0.45)
    em.line([(ex, ey), (ex + 21 * math.cos(a), ey + 21 * math.sin(a))], (150, 150, 152, 255), 1.3)
    em.line([(ex + 21 * math.cos(a), ey + 21 * math.sin(a)), (ex + 27.5 * math.cos(a), ey + 27.5 * math.sin(a))],
            (0, 0, 0, 255), 2.2)
    em.dot((ex + 31.5 * 0.7071, ey + 31.5 * 0.7071), 2.3, (40, 230, 70, 255))
    em.polygon([(ex, ey)] + arc((ex, ey), 4.5, 0, 90, 10), (120, 122, 126, 255))
    # Letters: a chrome gradient, a dark cut below and a light edge above.
    lc = Canvas(size)
    letter_shapes(lc, 46.0, 8.0, 3.6, 22.0, 17.0)
    letters = lc.result().split()[3]
    chrome = Image.new("RGB", size)
    for y in range(size[1]):
        t = (y - 8) / 22.0
        if t < 0.45:
            colour = mix((236, 237, 240), (170, 172, 178), t / 0.45)
        elif t < 0.55:
            colour = mix((120, 122, 128), (150, 152, 158), (t - 0.45) / 0.1)
        else:
            colour = mix((150, 152, 158), (212, 213, 218), min(1.0, (t - 0.55) / 0.45))
        ImageDraw.Draw(chrome).line([(0, y), (size[0], y)], fill=colour)
    out = composite(base, em.result())
    shadow = blur(shifted(letters, 1, 2), 1.0)
    paste_colour(out, (0, 0, 0), shadow.point(lambda v: v * 4 // 5))
    out.paste(chrome, (0, 0), letters)
    lower_edge = ImageChops.subtract(letters, shifted(letters, 0, 1))
    paste_colour(out, (250, 250, 252), lower_edge.point(lambda v: v // 2))
    return out


def microphone(skin):
    """38 x 38: a studio microphone in its holder."""
    size = (38, 38)
    base = skin.crop(MIC + (MIC[0] + 38, MIC[1] + 38))
    sh = Canvas(size)
    c = Canvas(size)
    body = (13.0, 2.0, 25.0, 22.0)
    sh.rect((body[0] + 1, body[1] + 2, body[2] + 1, body[3] + 2), (0, 0, 0, 150), radius=6)
    sh.line(arc((20, 16), 11, 10, 170, 20), (0, 0, 0, 150), 2.2)
    c.rect(body, (60, 61, 65, 255), radius=6)
    c.rect((body[0] + 0.8, body[1] + 0.8, body[2] - 0.8, body[3] - 0.8), (170, 172, 178, 255), radius=5.4)
    for i in range(7):
        y = body[1] + 3.2 + i * 2.2
        c.line([(body[0] + 1.6, y), (body[2] - 1.6, y)], (92, 94, 100, 255), 0.8, caps=False)
    c.rect((body[0] + 4.2, body[1] + 1.5, body[0] + 6.2, body[3] - 1.5), (235, 236, 240, 140), radius=1)
    c.line(arc((19, 15), 10.5, 10, 170, 24), (150, 151, 156, 255), 2.0)
    c.line([(19, 25.5), (19, 32.5)], (150, 151, 156, 255), 2.2, caps=False)
    c.rect((11.5, 32.0, 26.5, 35.5), (120, 121, 126, 255), radius=1.5)
    c.rect((11.5, 32.0, 26.5, 33.2), (190, 191, 196, 255), radius=0.6)
    out = composite(base, blur(sh.result(), 1.0))
    return composite(out, c.result())


def play_stop(skin):
    """24 x 24: a round button with play and stop marks."""
    size = (24, 24)
    base = skin.crop(PLAY_STOP + (PLAY_STOP[0] + 24, PLAY_STOP[1] + 24))
    c = Canvas(size)
    c.dot((12.4, 12.6), 11.4, (0, 0, 0, 140))
    c.dot((12.0, 12.0), 11.2, (132, 133, 138, 255))
    c.dot((12.3, 12.3), 10.6, (30, 30, 33, 255))
    c.dot((12.0, 12.0), 9.6, (20, 20, 22, 255))
    c.polygon([(6.6, 7.2), (12.6, 12.0), (6.6, 16.8)], INK_GREY + (255,))
    c.rect((13.8, 8.2, 17.8, 15.8), INK_GREY + (255,), radius=0.6)
    return composite(base, c.result())


def arrow(skin, at, size, up):
    base = skin.crop(at + (at[0] + size[0], at[1] + size[1]))
    w, h = size
    head = w * 0.82 if up else w * 0.7
    shaft = 3.0
    if up:
        pts = [(w / 2.0, 0.4), (w - 0.4, head), (w / 2.0 + shaft / 2, head), (w / 2.0 + shaft / 2, h - 0.4),
               (w / 2.0 - shaft / 2, h - 0.4), (w / 2.0 - shaft / 2, head), (0.4, head)]
    else:
        pts = [(w / 2.0, h - 0.4), (w - 0.4, h - head), (w / 2.0 + shaft / 2, h - head), (w / 2.0 + shaft / 2, 0.4),
               (w / 2.0 - shaft / 2, 0.4), (w / 2.0 - shaft / 2, h - head), (0.4, h - head)]
    sh = Canvas(size)
    sh.polygon([(x + 0.8, y + 0.8) for x, y in pts], (0, 0, 0, 170))
    c = Canvas(size)
    c.polygon(pts, (120, 121, 126, 255))
    c.polygon([(x * 0.86 + w * 0.07, y * 0.9 + h * 0.05) for x, y in pts], (196, 197, 202, 255))
    out = composite(base, sh.result())
    return composite(out, c.result())


def needle_cover():
    """147 x 147, over the needle box (inset by 4) when the tuner is off: the
    dial unlit, on black."""
    size = (147, 147)
    img = Image.new("RGB", size, (0, 0, 0))
    return composite(img, dial(size, (0, 0), False))


def lamp(colour, lit):
    """16 x 16 indicator lamp on black."""
    c = Canvas((16, 16), (0, 0, 0, 255))
    c.dot((8, 8), 7.4, (88, 89, 94, 255))
    c.dot((8.3, 8.3), 7.0, (28, 28, 30, 255))
    c.dot((8, 8), 6.2, (14, 14, 15, 255))
    if lit:
        for i in range(12):
            t = i / 11.0
            c.dot((8 - 0.6 * t, 8 - 0.6 * t), 5.4 * (1 - t) + 0.6, mix(shade(colour, 0.7), mix(colour, (255, 255, 255), 0.75), t) + (255,))
    else:
        for i in range(8):
            t = i / 7.0
            c.dot((8, 8), 5.4 * (1 - t) + 0.8, mix(shade(colour, 0.18), shade(colour, 0.32), t) + (255,))
    c.dot((6.2, 5.8), 1.5, (255, 255, 255, 150 if lit else 40))
    return c.result().convert("RGB")


# The key colour of the thumb picture: both pixels that the slider reads as
# its key (bottom-left, and the first of the row above) are this colour,
# which is also everything around the thumb.
THUMB_KEY = (38, 39, 42)


def slider_thumb():
    """20 x 11, 24-bit: a brushed grip with a centre line, on THUMB_KEY."""
    size = (20, 11)
    c = Canvas(size)
    c.rect((1, 0, 19, 11), (24, 24, 26, 255), radius=3)
    c.rect((1.8, 0.8, 18.2, 10.2), (150, 151, 156, 255), radius=2.4)
    shape = c.result()
    alpha = shape.split()[3]
    body = vertical_gradient(size, (214, 215, 220), (104, 105, 110))
    d = ImageDraw.Draw(body)
    d.line([(3, 5), (16, 5)], fill=(20, 20, 22))
    d.line([(3, 6), (16, 6)], fill=(190, 191, 196))
    d.line([(3, 2), (16, 2)], fill=(232, 233, 236))
    rgb = Image.composite(shape.convert("RGB"), Image.new("RGB", size, THUMB_KEY), alpha)
    inner = Image.new("L", size, 0)
    ImageDraw.Draw(inner).rounded_rectangle((2, 1, 17, 9), 2, fill=255)
    rgb.paste(body, (0, 0), inner)
    # Crisp outline: pixels mostly outside are the key, the rest never is.
    out = Image.new("RGB", size)
    for y in range(size[1]):
        for x in range(size[0]):
            if alpha.getpixel((x, y)) < 128:
                out.putpixel((x, y), THUMB_KEY)
            else:
                p = rgb.getpixel((x, y))
                out.putpixel((x, y), p if p != THUMB_KEY else (p[0] + 1, p[1], p[2]))
    return out


SELECT_KEY = (255, 0, 255)


def select_glyph():
    """16 x 9: the mark before a list's selected row, a light triangle on the
    key colour (no soft edges, which would pick up the key)."""
    img = Image.new("RGB", (16, 9), SELECT_KEY)
    for y in range(9):
        reach = 4 - abs(y - 4)
        for x in range(4, 5 + 2 * reach):
            img.putpixel((x, y), (232, 233, 236) if y < 4 or x == 4 else (176, 178, 184))
    return img
