#!/usr/bin/python3
"""Checks the drawn pictures against what the windows need of them.

    check_art.py ART_DIR DATA_DIR PROGRAM_DATA_DIR

ART_DIR is the build's picture folder (with the regions mask2region made),
DATA_DIR the source data folder, PROGRAM_DATA_DIR the data folder beside the
program. Prints every failure and exits 1 when there is one.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
# Run from the source tree: leave no compiled files there.
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import draw_art  # noqa: E402

failures = []


def fail(text):
    failures.append(text)


# The main window's components (left, top, width, height), from its form.
MAIN_COMPONENTS = {
    "epBevel2": (292, 55, 326, 125), "epBevel6": (292, 178, 326, 25), "epBevel5": (98, 81, 197, 27),
    "epBevel4": (98, 56, 197, 27), "epBevel3": (7, 56, 92, 52), "epBevel1": (-2, 49, 624, 1),
    "lblFrequencyUnitFont": (578, 133, 20, 18), "lblFreqTarget": (436, 129, 141, 42),
    "OrLabel4": (296, 58, 313, 17), "pbNoteDisplay": (298, 77, 113, 97), "imgThumb": (9, 58, 87, 47),
    "btnQuit": (564, 16, 46, 23), "btnHelp": (516, 16, 46, 23), "btnEarMode": (249, 16, 80, 23),
    "btnTunerMode": (329, 16, 80, 23), "imgLogo": (16, 8, 193, 38), "barGraph": (357, 324, 9, 62),
    "lblInstrumentName": (102, 59, 194, 20), "lblTuningName": (103, 83, 178, 22), "imgHP": (349, 336, 24, 24),
    "imgMic": (342, 288, 38, 38), "pbArea": (486, 288, 155, 155), "btnFrenchEnglish": (254, 108, 38, 17),
    "OrLabel1": (280, 200, 113, 89), "OrLabel2": (405, 209, 73, 49), "OrLabel3": (477, 209, 140, 19),
    "lblPitch": (248, 216, 73, 57), "imgPitchDown": (261, 387, 9, 14), "imgPitchUp": (264, 282, 11, 27),
    "lblVolume": (360, 232, 73, 57), "btnNeutral": (261, 346, 20, 17), "btnPlayMode": (339, 364, 46, 17),
    "btnParam": (339, 388, 46, 17), "imgMixerLogo": (310, 387, 16, 16), "lblFreqDetected": (461, 234, 141, 38),
    "lblFreqDetectedUnit": (602, 234, 27, 21), "displayCords": (104, 127, 88, 265),
    "btnMinus": (18, 128, 16, 17), "btnNote": (35, 128, 39, 17), "btnPlus": (76, 128, 16, 17),
    "lblRunningMsg": (295, 181, 321, 20), "imgDisable": (490, 292, 147, 147),
    "sliderPitch": (206, 307, 33, 100), "sliderLevel": (298, 307, 33, 100), "pnlPitch": (464, 84, 145, 38),
    "cbxLanguage": (428, 16, 79, 23),
}
# The string buttons and the "-"/"+" buttons beside them, for 1 to 12
# strings: one slot of the strings' box each, the button centred on it.
for n in range(1, 13):
    h = 265 // n
    for i in range(n):
        top = int(i * h + h * 0.5 + 127 - 17 // 2)
        MAIN_COMPONENTS["string %d of %d" % (i, n)] = (35, top, 39, 17)
        MAIN_COMPONENTS["-/+ at string %d of %d" % (i, n)] = (18, top, 74, 17)

DIALOG_BUTTONS = {"btnOk": (352, 16, 73, 25), "btnCancel": (351, 56, 74, 25)}
DIALOGS = {
    "instrument": ((446, 267), dict(DIALOG_BUTTONS, epLabel1=(24, 8, 305, 17), lstInstr=(18, 34, 315, 208))),
    "tuning": ((445, 267), dict(DIALOG_BUTTONS, epLabel1=(24, 8, 305, 17), lstTuning=(18, 34, 315, 208))),
    "copy": ((450, 270), dict(DIALOG_BUTTONS, Label3=(24, 24, 281, 17), Label1=(24, 72, 281, 17),
                              lblInstrName=(24, 96, 281, 17), Label2=(24, 160, 281, 17),
                              lblTuningName=(24, 184, 281, 17))),
}

# name: (size, kind) with kind "jpeg", "bmp24" or "mask".
SIZES = {
    "main-skin.jpg": ((650, 451), "jpeg"), "main-mask.bmp": ((650, 451), "mask"),
    "logo.bmp": ((193, 38), "bmp24"), "microphone.bmp": ((38, 38), "bmp24"), "play-stop.bmp": ((24, 24), "bmp24"),
    "arrow-down.bmp": ((9, 14), "bmp24"), "arrow-up.bmp": ((11, 27), "bmp24"),
    "needle-cover.bmp": ((147, 147), "bmp24"), "on-tune.bmp": ((16, 16), "bmp24"),
    "off-tune.bmp": ((16, 16), "bmp24"), "on-volume.bmp": ((16, 16), "bmp24"),
    "off-volume.bmp": ((16, 16), "bmp24"), "slider-thumb.bmp": ((20, 11), "bmp24"),
    "select-glyph.bmp": ((16, 9), "bmp24"),
    "instrument-skin.jpg": ((446, 267), "jpeg"), "instrument-mask.bmp": ((446, 267), "mask"),
    "tuning-skin.jpg": ((445, 267), "jpeg"), "tuning-mask.bmp": ((445, 267), "mask"),
    "copy-skin.jpg": ((450, 270), "jpeg"), "copy-mask.bmp": ((450, 270), "mask"),
}
STAFF = ["treble-clef.bmp", "bass-clef.bmp", "c-clef.bmp", "sharp.bmp", "flat.bmp", "whole-note.bmp"]


def bmp_bits(path):
    with open(path, "rb") as f:
        head = f.read(54)
    return struct.unpack("<H", head[28:30])[0], struct.unpack("<I", head[30:34])[0]


def check_format(path, size, kind):
    name = os.path.basename(path)
    try:
        img = Image.open(path)
    except OSError as e:
        fail("%s: cannot be read: %s" % (name, e))
        return
    if img.size != size:
        fail("%s: %dx%d, expected %dx%d" % ((name,) + img.size + size))
    if kind == "jpeg":
        if img.format != "JPEG" or img.info.get("progressive"):
            fail("%s: not a baseline JPEG" % name)
        return
    bits, compression = bmp_bits(path)
    want = 1 if kind == "mask" else 24
    if img.format != "BMP" or bits != want or compression != 0:
        fail("%s: %d bits, compression %d; expected an uncompressed %d-bit BMP" % (name, bits, compression, want))
    if kind == "mask":
        with open(path, "rb") as f:
            palette = f.read(62)[54:62]
        if palette[:3] != b"\0\0\0" or palette[4:7] != b"\xff\xff\xff":
            fail("%s: the palette is not black, then white" % name)


def inside(mask, rect, what):
    """Every pixel of rect (left, top, width, height), clipped to the
    picture, is black in the mask."""
    l, t, w, h = rect
    outside = [(x, y) for y in range(max(t, 0), min(t + h, mask.size[1]))
               for x in range(max(l, 0), min(l + w, mask.size[0])) if mask.getpixel((x, y)) != 0]
    if outside:
        fail("%s: %d pixels outside the mask, first at %s" % (what, len(outside), outside[0]))


def read_region(path):
    """The rectangles of a stored region value, or None."""
    with open(path, "rb") as f:
        data = f.read()
    (n,) = struct.unpack("<i", data[:4])
    if n == 0:
        return None
    size, kind, count, rgn_size = struct.unpack("<IIII", data[4:20])
    if size != 32 or kind != 1 or n != 32 + 16 * count or len(data) != 4 + n:
        fail("%s: inconsistent region header" % os.path.basename(path))
        return None
    return [struct.unpack("<iiii", data[36 + 16 * i:52 + 16 * i]) for i in range(count)]


def check_window(name, size, components):
    mask = Image.open(os.path.join(art_dir, name + "-mask.bmp")).convert("L")
    for what, rect in components.items():
        inside(mask, rect, "%s-mask.bmp: %s" % (name, what))
    w, h = size
    corners = [mask.getpixel(p) for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1))]
    if 255 not in corners:
        fail("%s-mask.bmp: a plain rectangle, its corners are inside" % name)
    # The region mask2region made holds exactly the mask's black pixels.
    path = os.path.join(art_dir, name + "-region.bin")
    if not os.path.isfile(path):
        fail("%s-region.bin: missing" % name)
        return
    rects = read_region(path)
    if not rects:
        fail("%s-region.bin: no region" % name)
        return
    drawn = Image.new("L", size, 255)
    for l, t, r, b in rects:
        drawn.paste(0, (l, t, r, b))
    if drawn.tobytes() != mask.tobytes():
        fail("%s-region.bin: differs from the mask's black pixels" % name)
    if len(rects) < 8:
        fail("%s-region.bin: only %d rectangles, not a shaped window" % (name, len(rects)))


def brightest(img, box, inset=0):
    l, t, r, b = box
    return max(max(img.getpixel((x, y))) for y in range(t + inset, b - inset) for x in range(l + inset, r - inset))


def check_main_skin():
    skin = Image.open(os.path.join(art_dir, "main-skin.jpg")).convert("RGB")
    # The staff and the strings are erased in black: their boxes decode to
    # black, and the frames around the display areas nearly so.
    for what in ("pbNoteDisplay", "displayCords"):
        l, t, w, h = MAIN_COMPONENTS[what]
        v = brightest(skin, (l, t, l + w, t + h))
        if v != 0:
            fail("main-skin.jpg: %s is not pure black (a channel reaches %d)" % (what, v))
    for what in ("epBevel2", "epBevel3", "epBevel4", "epBevel5", "epBevel6"):
        l, t, w, h = MAIN_COMPONENTS[what]
        v = brightest(skin, (l, t, l + w, t + h), 3)
        if v > 8:
            fail("main-skin.jpg: inside %s a channel reaches %d" % (what, v))
    # The needle is grey to 0.8 of the box's inner width from its pivot, then
    # black for 15 pixels: the skin under the black tip must be light, or the
    # tip cannot be seen (a tick may cross it; at the ends of the scale the
    # tip lies along the box's edge, half on the scale).
    l, t, w, h = MAIN_COMPONENTS["pbArea"]
    px, py = l + 4, t + 4
    reach = 0.8 * (w - 8)
    hidden = []
    for needle in range(-95, 96, 5):
        a = needle * (math.pi / 4) * 0.01 + math.pi / 4
        radii = range(int(reach) + 1, int(reach) + 15)
        light = sum(sum(skin.getpixel((int(px + r * math.cos(a)), int(py + r * math.sin(a))))) >= 3 * 80
                    for r in radii)
        if light < 0.5 * len(radii):
            hidden.append(needle)
    if hidden:
        fail("main-skin.jpg: the needle's black tip would not show at needle %s" % hidden)
    # Pictures drawn over the skin carry the skin's pixels at their edges.
    for pic, what in (("logo.bmp", "imgLogo"), ("microphone.bmp", "imgMic"), ("play-stop.bmp", "imgHP"),
                      ("arrow-up.bmp", "imgPitchUp"), ("arrow-down.bmp", "imgPitchDown")):
        img = Image.open(os.path.join(art_dir, pic)).convert("RGB")
        l, t, w, h = MAIN_COMPONENTS[what]
        for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            a, b = img.getpixel((x, y)), skin.getpixel((l + x, t + y))
            if max(abs(p - q) for p, q in zip(a, b)) > 3:
                fail("%s: pixel %d,%d is %s, the skin under it %s" % (pic, x, y, a, b))


def check_dialog_lists():
    for name, list_name in (("instrument", "lstInstr"), ("tuning", "lstTuning")):
        skin = Image.open(os.path.join(art_dir, name + "-skin.jpg")).convert("RGB")
        l, t, w, h = DIALOGS[name][1][list_name]
        v = brightest(skin, (l, t, l + w, t + h), 3)
        if v > 8:
            fail("%s-skin.jpg: under %s a channel reaches %d" % (name, list_name, v))


def check_keys():
    thumb = Image.open(os.path.join(art_dir, "slider-thumb.bmp")).convert("RGB")
    w, h = thumb.size
    key = thumb.getpixel((0, h - 1))
    if thumb.getpixel((0, h - 2)) != key:
        fail("slider-thumb.bmp: the region's key pixel (0,%d) differs from the paint key (0,%d)" % (h - 2, h - 1))
    body = [(x, y) for y in range(h) for x in range(w) if thumb.getpixel((x, y)) != key]
    if thumb.getpixel((w // 2, h // 2)) == key or len(body) < w * h // 2:
        fail("slider-thumb.bmp: the key colour %s is inside the thumb" % (key,))
    glyph = Image.open(os.path.join(art_dir, "select-glyph.bmp")).convert("RGB")
    key = glyph.getpixel((0, glyph.size[1] - 1))
    if all(glyph.getpixel((x, y)) == key for y in range(glyph.size[1]) for x in range(glyph.size[0])):
        fail("select-glyph.bmp: nothing but the key colour")


def light_columns(img, least):
    """Columns holding a run of at least `least` light pixels."""
    cols = 0
    for x in range(img.size[0]):
        run = best = 0
        for y in range(img.size[1]):
            run = run + 1 if max(img.getpixel((x, y))) >= 160 else 0
            best = max(best, run)
        cols += best >= least
    return cols


def check_staff():
    for name in STAFF:
        img = Image.open(os.path.join(art_dir, name)).convert("RGB")
        w, h = img.size
        if bmp_bits(os.path.join(art_dir, name)) != (24, 0):
            fail("%s: not an uncompressed 24-bit BMP" % name)
        for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            if img.getpixel(p) != (0, 0, 0):
                fail("%s: corner %s is not black: it is ORed onto the staff" % (name, p))
        if not any(max(img.getpixel((x, y))) >= 200 for y in range(h) for x in range(w)):
            fail("%s: no light pixels" % name)
    sizes = {n: Image.open(os.path.join(art_dir, n)).size for n in STAFF}
    # Clefs fit the 30-pixel clef area and reach at most 20 pixels below the
    # bottom line (erased to there); accidentals share the sharp's box, which
    # erases both.
    for n, top in (("treble-clef.bmp", 10), ("bass-clef.bmp", 13), ("c-clef.bmp", 10)):
        w, h = sizes[n]
        if w > 30 or top + h > 47 + 20:
            fail("%s: %dx%d leaves the clef area" % ((n,) + sizes[n]))
    if sizes["flat.bmp"] != sizes["sharp.bmp"]:
        fail("flat.bmp and sharp.bmp differ in size")
    w, h = sizes["whole-note.bmp"]
    if not 8 <= h <= 10:
        fail("whole-note.bmp: %d high, a head is about two staff steps (9)" % h)
    # The head is centred under the ledger lines, which run 5 pixels either
    # side of the picture's left edge + 25 .. + 55.
    note = Image.open(os.path.join(art_dir, "whole-note.bmp")).convert("L")
    xs = [x for y in range(h) for x in range(w) if note.getpixel((x, y)) >= 128]
    centre = (min(xs) + max(xs)) / 2.0
    if abs(centre - 10) > 1:
        fail("whole-note.bmp: the head's middle is at x %.1f, the ledger lines' at 10" % centre)
    # After the name the accidental is stretched into 6 x 16 by dropping
    # pixels: its upright strokes must survive.
    for name, strokes in (("sharp.bmp", 2), ("flat.bmp", 1)):
        img = Image.open(os.path.join(art_dir, name)).convert("RGB")
        sw, sh = img.size
        small = Image.new("RGB", (6, 16))
        for y in range(16):
            for x in range(6):
                small.putpixel((x, y), img.getpixel((x * sw // 6, y * sh // 16)))
        if light_columns(small, 6) < strokes:
            fail("%s: shrunk to 6x16 it keeps fewer than %d upright strokes" % (name, strokes))


def check_instruments(fresh):
    for folder, name, thumb, hint, colour in draw_art.read_instruments(data_dir):
        for pic, size, kind in ((thumb, (87, 47), "thumb"), (hint, (160, 110), "hint")):
            if not pic:
                fail("data/%s: '%s' has no pic.%s" % (folder, name, kind))
                continue
            path = os.path.join(program_data_dir, folder, pic)
            if not os.path.isfile(path):
                fail("%s: missing beside the program" % path)
                continue
            with open(path, "rb") as f, open(os.path.join(fresh, "data", folder, pic), "rb") as g:
                if f.read() != g.read():
                    fail("%s: differs from a fresh drawing" % path)
            kind_of = "jpeg" if pic.lower().endswith((".jpg", ".jpeg")) else "bmp24"
            check_format(path, size, kind_of)
            if kind == "hint":
                img = Image.open(path).convert("RGB")
                if img.getpixel((0, size[1] - 1)) != colour:
                    fail("%s: its key pixel is not the hint colour %s" % (path, colour))
        if not os.path.isfile(os.path.join(program_data_dir, folder, "descr.txt")):
            fail("data/%s/descr.txt: missing beside the program" % folder)


def main(argv):
    global art_dir, data_dir, program_data_dir
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    art_dir, data_dir, program_data_dir = argv[1:]
    script = os.path.join(HERE, "draw_art.py")
    with tempfile.TemporaryDirectory() as tmp:
        runs = [os.path.join(tmp, "a"), os.path.join(tmp, "b")]
        for out in runs:
            subprocess.run([sys.executable, script, out, data_dir], check=True)
        for rel in draw_art.list_outputs(data_dir):
            with open(os.path.join(runs[0], rel), "rb") as f, open(os.path.join(runs[1], rel), "rb") as g:
                if f.read() != g.read():
                    fail("%s: two runs give different bytes" % rel)
            built = os.path.join(art_dir, rel)
            if not os.path.isfile(built):
                fail("%s: not built" % rel)
        for name, (size, kind) in SIZES.items():
            check_format(os.path.join(art_dir, name), size, kind)
        check_window("main", (650, 451), MAIN_COMPONENTS)
        for name, (size, components) in DIALOGS.items():
            check_window(name, size, components)
        check_main_skin()
        check_dialog_lists()
        check_keys()
        check_staff()
        check_instruments(runs[0])
    for text in failures:
        print("FAIL: " + text)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
