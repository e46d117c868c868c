#!/usr/bin/python3
"""Draws the program's pictures.

    draw_art.py OUT_DIR DATA_DIR     writes every picture
    draw_art.py --list DATA_DIR      prints the files it would write, one a
                                     line, relative to OUT_DIR

OUT_DIR receives the skins, masks and small pictures of the windows and, in
OUT_DIR/data/<folder>/, the thumbnail and hint picture of every instrument
that the description files of DATA_DIR/<folder>/descr.txt name in
"pic.thumb" and "pic.hint". The output depends on nothing but the inputs:
no time, no unseeded randomness, fixed JPEG settings.

Needs Pillow (Debian's python3-pil).
"""
import configparser
import os
import sys

# Run from the source tree: leave no compiled files there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import art_common as common  # noqa: E402
import art_dialogs as dialogs  # noqa: E402
import art_instruments as instruments  # noqa: E402
import art_main as main_art  # noqa: E402
import art_reporter as reporter  # noqa: E402
import art_staff as staff  # noqa: E402

TUNE_GREEN = (70, 236, 90)
VOLUME_AMBER = (255, 176, 40)

FIXED = [
    "main-skin.jpg", "main-mask.bmp", "logo.bmp", "microphone.bmp", "play-stop.bmp",
    "arrow-down.bmp", "arrow-up.bmp", "needle-cover.bmp", "on-tune.bmp", "off-tune.bmp",
    "on-volume.bmp", "off-volume.bmp", "slider-thumb.bmp",
    "treble-clef.bmp", "bass-clef.bmp", "c-clef.bmp", "sharp.bmp", "flat.bmp", "whole-note.bmp",
    "instrument-skin.jpg", "instrument-mask.bmp", "tuning-skin.jpg", "tuning-mask.bmp",
    "copy-skin.jpg", "copy-mask.bmp", "select-glyph.bmp",
    "reporter-dll.bmp", "reporter-bpl.bmp", "reporter-vcl.bmp", "reporter-pas.bmp", "reporter-monitor.bmp",
]


def hex_to_colour(text):
    """RRGGBB as the program reads it: each pair up to its first character
    that is not hexadecimal, an empty pair being 0."""
    parts = []
    for i in range(3):
        pair = text[2 * i:2 * i + 2]
        digits = ""
        for ch in pair:
            if ch not in "0123456789abcdefABCDEF":
                break
            digits += ch
        parts.append(int(digits, 16) if digits else 0)
    return tuple(parts)


def read_instruments(data_dir):
    """(folder, name, thumbnail, hint picture, hint colour) for every
    instrument of every description file, as the program finds them."""
    found = []
    for folder in sorted(os.listdir(data_dir)):
        path = os.path.join(data_dir, folder, "descr.txt")
        if not os.path.isfile(path):
            continue
        ini = configparser.ConfigParser(interpolation=None, strict=False)
        with open(path, encoding="latin-1") as f:
            ini.read_file(f)

        def value(section, key, default=""):
            return ini.get(section, key, fallback=default) if ini.has_section(section) else default

        try:
            count = int(value("common", "strings", "0").strip() or "0")
        except ValueError:
            count = 0
        if count <= 0:
            continue
        k = 1
        while True:
            section = "desc.%d" % k
            name = value(section, "name")
            if not name.strip():
                break
            found.append((folder, name, value(section, "pic.thumb").strip(), value(section, "pic.hint").strip(),
                          hex_to_colour(value(section, "pic.hint.bkg", "FFFFFF").strip())))
            k += 1
    return found


def instrument_outputs(data_dir):
    """{relative path: (kind, instrument name, hint colour)}, refusing two
    instruments that give one file different pictures."""
    outputs = {}
    for folder, name, thumb, hint, colour in read_instruments(data_dir):
        for kind, pic in (("thumb", thumb), ("hint", hint)):
            if not pic:
                continue
            rel = "data/%s/%s" % (folder, pic.replace("\\", "/"))
            want = (kind, name.lower() if kind == "thumb" else (name.lower(), colour))
            if rel in outputs and outputs[rel][3] != want:
                raise SystemExit("draw_art: %s is named by two instruments with different pictures" % rel)
            outputs[rel] = (kind, name, colour, want)
    return outputs


def list_outputs(data_dir):
    return FIXED + sorted(instrument_outputs(data_dir))


def save(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ext = os.path.splitext(path)[1].lower()
    if ext in (".jpg", ".jpeg"):
        common.save_jpeg(img, path)
    elif ext == ".bmp":
        common.save_bmp(img, path)
    else:
        raise SystemExit("draw_art: no picture format for %s" % path)


def draw_all(out_dir, data_dir):
    def out(name):
        return os.path.join(out_dir, name)

    skin, mask = main_art.main_skin()
    save(skin, out("main-skin.jpg"))
    common.save_mask(mask, out("main-mask.bmp"))
    # Pictures that sit on the skin are drawn over the skin as the program
    # decodes it.
    shown = Image.open(out("main-skin.jpg")).convert("RGB")
    save(main_art.logo(shown), out("logo.bmp"))
    save(main_art.microphone(shown), out("microphone.bmp"))
    save(main_art.play_stop(shown), out("play-stop.bmp"))
    save(main_art.arrow(shown, main_art.ARROW_DOWN, (9, 14), False), out("arrow-down.bmp"))
    save(main_art.arrow(shown, main_art.ARROW_UP, (11, 27), True), out("arrow-up.bmp"))
    save(main_art.needle_cover(), out("needle-cover.bmp"))
    save(main_art.lamp(TUNE_GREEN, True), out("on-tune.bmp"))
    save(main_art.lamp(TUNE_GREEN, False), out("off-tune.bmp"))
    save(main_art.lamp(VOLUME_AMBER, True), out("on-volume.bmp"))
    save(main_art.lamp(VOLUME_AMBER, False), out("off-volume.bmp"))
    save(main_art.slider_thumb(), out("slider-thumb.bmp"))
    for name, make in staff.PICTURES.items():
        save(make(), out(name))
    for name, make in (("instrument", dialogs.instrument_dialog), ("tuning", dialogs.tuning_dialog),
                       ("copy", dialogs.copy_dialog)):
        skin, mask = make()
        save(skin, out("%s-skin.jpg" % name))
        common.save_mask(mask, out("%s-mask.bmp" % name))
    save(main_art.select_glyph(), out("select-glyph.bmp"))
    for name, make in reporter.PICTURES.items():
        save(make(), out(name))

    for rel, (kind, name, colour, _) in sorted(instrument_outputs(data_dir).items()):
        ops = instruments.drawing_for(name)
        if ops is None:
            sys.stderr.write("draw_art: no drawing for the instrument '%s'; drawing a guitar\n" % name)
            ops = instruments.generic_instrument()
        img = instruments.thumbnail(ops) if kind == "thumb" else instruments.hint_picture(ops, colour)
        save(img, out(rel))


def main(argv):
    if len(argv) == 3 and argv[1] == "--list":
        for rel in list_outputs(argv[2]):
            print(rel)
        return 0
    if len(argv) != 3 or argv[1].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    draw_all(argv[1], argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
