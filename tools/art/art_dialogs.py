# The skins and masks of the three dialogs (instrument choice, tuning choice,
# Custom-tuning confirmation) in the main window's look, and the list's
# selection glyph.
from PIL import Image, ImageDraw

from art_common import Canvas, arc, brushed, composite
from art_main import TRAY, edge_light, mask_of, recess, s_curve, screw, shape_alpha

# The confirmation dialog's colour (the form's Color, low byte red: 0x333300)
# behind its message labels, which paint their own background.
MESSAGE_PANEL = (0x00, 0x33, 0x33)


def dialog_outline(size, tab_right):
    """A raised tab over the left part (title and list) at the top, the right
    part (the buttons) 8 pixels lower at the top and higher at the bottom."""
    w, h = size
    r = 14
    step = 8
    pts = arc((r, r), r, 180, 270)
    pts += s_curve((tab_right, 0), (tab_right + 26, step))
    pts += arc((w - r, step + r), r, 270, 360)
    pts += arc((w - r, h - step - r), r, 0, 90)
    pts += s_curve((tab_right + 26, h - step), (tab_right, h))
    pts += arc((r, h - r), r, 90, 180)
    return pts


def dialog_skin(size, seed, black=None, panel=None, title=None, buttons=(352, 16, 425, 81)):
    """Skin (RGB) and mask (L) of a dialog. black: the list's rectangle,
    filled pure black; panel: a rectangle in the message colour; title: the
    title label's rectangle, on a black plate (the label paints black)."""
    w, h = size
    alpha = shape_alpha(size, dialog_outline(size, 338))
    mask = mask_of(alpha)
    img = brushed(size, (66, 67, 70), (32, 33, 36), seed=seed)
    layer = Canvas(size)
    if title:
        x0, y0, x1, y1 = title
        recess(layer, (x0 - 4, y0 - 1, x1 + 4, y1 + 1), 3, (0, 0, 0))
    if black:
        recess(layer, black, 2)
    if panel:
        recess(layer, panel, 4, MESSAGE_PANEL)
    bx0, by0, bx1, by1 = buttons
    recess(layer, (bx0 - 7, by0 - 6, bx1 + 7, by1 + 6), 5, TRAY)
    for c in ((w - 20, h - 26), (bx0 + 2, h - 26)):
        screw(layer, c)
    img = composite(img, layer.result())
    edge_light(img, mask)
    if black:
        ImageDraw.Draw(img).rectangle((black[0], black[1], black[2] - 1, black[3] - 1), fill=(0, 0, 0))
    out = Image.composite(img, Image.new("RGB", size, (0, 0, 0)), alpha)
    return out, mask


def instrument_dialog():
    return dialog_skin((446, 267), 2101, black=(18, 34, 333, 242), title=(24, 8, 329, 25))


def tuning_dialog():
    return dialog_skin((445, 267), 2201, black=(18, 34, 333, 242), title=(24, 8, 329, 25),
                       buttons=(351, 16, 425, 81))


def copy_dialog():
    return dialog_skin((450, 270), 2301, panel=(14, 14, 316, 250))
