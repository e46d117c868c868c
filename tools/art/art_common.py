# Drawing helpers shared by the picture scripts: supersampled canvases,
# splines and ribbons, gradients, seeded noise and the file writers.
import math
import random
import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter

# Curved work is drawn this many times larger and then averaged down.
SCALE = 4


def clamp(v, lo=0, hi=255):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    """Colour a..b at t (0..1), rounded; tuples of any length."""
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def shade(c, k):
    """Colour c with every channel multiplied by k."""
    return tuple(clamp(int(round(x * k))) for x in c)


def lerp(a, b, t):
    return a + (b - a) * t


def smooth(t):
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


class Canvas:
    """An RGBA layer drawn at SCALE times the size of the picture; points are
    given in picture pixels (floats) and scaled here."""

    def __init__(self, size, fill=(0, 0, 0, 0), scale=SCALE):
        self.size = size
        self.k = scale
        self.img = Image.new("RGBA", (size[0] * scale, size[1] * scale), fill)
        self.draw = ImageDraw.Draw(self.img)

    def pt(self, p):
        return (p[0] * self.k, p[1] * self.k)

    def pts(self, ps):
        return [self.pt(p) for p in ps]

    def polygon(self, ps, fill, outline=None, width=1.0):
        self.draw.polygon(self.pts(ps), fill=fill)
        if outline is not None:
            self.line(list(ps) + [ps[0]], outline, width)

    def line(self, ps, fill, width=1.0, caps=True):
        w = max(1, int(round(width * self.k)))
        self.draw.line(self.pts(ps), fill=fill, width=w, joint="curve")
        if caps and width * self.k > 2:
            for p in (ps[0], ps[-1]):
                self.dot(p, width / 2.0, fill)

    def dot(self, c, r, fill):
        x, y = self.pt(c)
        rr = r * self.k
        self.draw.ellipse((x - rr, y - rr, x + rr, y + rr), fill=fill)

    def ellipse(self, box, fill=None, outline=None, width=1.0):
        b = (box[0] * self.k, box[1] * self.k, box[2] * self.k - 1, box[3] * self.k - 1)
        w = max(1, int(round(width * self.k)))
        self.draw.ellipse(b, fill=fill, outline=outline, width=w)

    def rect(self, box, fill=None, outline=None, width=1.0, radius=0.0):
        b = (box[0] * self.k, box[1] * self.k, box[2] * self.k - 1, box[3] * self.k - 1)
        w = max(1, int(round(width * self.k)))
        if radius > 0:
            self.draw.rounded_rectangle(b, radius=radius * self.k, fill=fill, outline=outline, width=w)
        else:
            self.draw.rectangle(b, fill=fill, outline=outline, width=w)

    def ribbon(self, ps, widths, fill, round_ends=True):
        """A stroke along ps whose width follows widths (one per point)."""
        self.polygon(ribbon_outline(ps, widths), fill)
        if round_ends:
            self.dot(ps[0], widths[0] / 2.0, fill)
            self.dot(ps[-1], widths[-1] / 2.0, fill)

    def result(self):
        """The layer at picture size (box-averaged: no ringing)."""
        return self.img.resize(self.size, Image.Resampling.BOX)


def ribbon_outline(ps, widths):
    left, right = [], []
    n = len(ps)
    for i, (p, w) in enumerate(zip(ps, widths)):
        a = ps[max(i - 1, 0)]
        b = ps[min(i + 1, n - 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        d = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / d * w / 2.0, dx / d * w / 2.0
        left.append((p[0] + nx, p[1] + ny))
        right.append((p[0] - nx, p[1] - ny))
    return left + right[::-1]


def catmull(points, steps=12, closed=False):
    """A Catmull-Rom spline through points."""
    pts = list(points)
    out = []
    n = len(pts)
    count = n if closed else n - 1
    for i in range(count):
        p0 = pts[(i - 1) % n] if closed else pts[max(i - 1, 0)]
        p1 = pts[i % n]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if closed else pts[min(i + 2, n - 1)]
        for s in range(steps):
            t = s / float(steps)
            t2, t3 = t * t, t * t * t
            out.append(tuple(
                0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2
                       + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    if not closed:
        out.append(tuple(pts[-1]))
    return out


def catmull_values(values, steps=12):
    """Values between the control points of an open spline, linearly."""
    out = []
    for i in range(len(values) - 1):
        for s in range(steps):
            out.append(lerp(values[i], values[i + 1], s / float(steps)))
    out.append(values[-1])
    return out


def arc(c, r, a0, a1, n=24):
    """Points on a circle (or ellipse, r a pair) from angle a0 to a1 (degrees)."""
    rx, ry = (r, r) if not isinstance(r, tuple) else r
    return [(c[0] + rx * math.cos(math.radians(lerp(a0, a1, i / float(n)))),
             c[1] + ry * math.sin(math.radians(lerp(a0, a1, i / float(n))))) for i in range(n + 1)]


def ellipse_points(c, rx, ry, n=64, rot=0.0):
    out = []
    cr, sr = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    for i in range(n):
        a = 2 * math.pi * i / n
        x, y = rx * math.cos(a), ry * math.sin(a)
        out.append((c[0] + x * cr - y * sr, c[1] + x * sr + y * cr))
    return out


def vertical_gradient(size, top, bottom):
    w, h = size
    col = Image.new("RGB", (1, h))
    for y in range(h):
        col.putpixel((0, y), mix(top, bottom, y / float(max(h - 1, 1))))
    return col.resize((w, h), Image.Resampling.NEAREST)


def noise(size, seed, amplitude, stretch=1):
    """Grey noise centred on 128, +-amplitude; stretch > 1 draws it that many
    times narrower and widens it, which gives brushed streaks along x."""
    w, h = size
    rng = random.Random(seed)
    nw = max(2, w // stretch + 2)
    data = bytes(clamp(int(128 + (rng.random() * 2 - 1) * amplitude)) for _ in range(nw * h))
    img = Image.frombytes("L", (nw, h), data)
    if stretch > 1:
        img = img.resize((w, h), Image.Resampling.BICUBIC)
    return img


def add_noise(img, grey_noise):
    """img (RGB) plus the noise (L, centred on 128)."""
    n = Image.merge("RGB", (grey_noise, grey_noise, grey_noise))
    return ImageChops.add(img, n, 1.0, -128)


def brushed(size, top, bottom, seed, streak=5, grain=2):
    """A vertical gradient with brushed-metal streaks and a fine grain."""
    img = vertical_gradient(size, top, bottom)
    img = add_noise(img, noise(size, seed, streak, stretch=24))
    return add_noise(img, noise(size, seed + 1, grain))


def shifted(img, dx, dy, fill=0):
    out = Image.new(img.mode, img.size, fill)
    out.paste(img, (dx, dy))
    return out


def paste_colour(img, colour, mask):
    """Paints colour onto img where mask (L) says, with its alpha."""
    img.paste(Image.new(img.mode, img.size, colour), (0, 0), mask)


def composite(base, layer):
    """An RGBA layer over an RGB picture."""
    out = base.convert("RGBA")
    out.alpha_composite(layer)
    return out.convert("RGB")


def blur(img, r):
    return img.filter(ImageFilter.GaussianBlur(r))


def save_bmp(img, path):
    """24-bit uncompressed BMP."""
    img.convert("RGB").save(path, format="BMP")


def save_mask(mask, path):
    """1-bit BMP, black inside (mask is L, 255 inside): a plain header, no
    resolution, the palette black then white, rows bottom-up."""
    w, h = mask.size
    stride = ((w + 31) // 32) * 4
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray(b"\xff" * stride)   # outside, and the padding: white
        for x in range(w):
            if mask.getpixel((x, y)) >= 128:
                row[x >> 3] &= ~(0x80 >> (x & 7)) & 0xFF
        rows.append(bytes(row))
    bits = b"".join(rows)
    offset = 14 + 40 + 8
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(bits), 0, 0, 2, 2)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    with open(path, "wb") as f:
        f.write(header + info + palette + bits)


JPEG_QUALITY = 92


def save_jpeg(img, path):
    # Full-resolution colour keeps the edges of the black display areas clean.
    img.convert("RGB").save(path, format="JPEG", quality=JPEG_QUALITY, subsampling=0,
                            optimize=False, progressive=False)
