# The crash reporter's pictures: four 16 x 16 row images of its lists (a
# library, a run-time package, a program, a source position) on white, as
# the lists paint their rows, and the 32 x 32 monitor painted beside the
# report's message, on a flat background that the dialog leaves out (the
# colour of its bottom-left pixel).
from PIL import Image, ImageDraw

WHITE = (255, 255, 255)
# The monitor's background: a colour the picture itself never uses.
MONITOR_KEY = (255, 0, 255)


def _page(d, box, fill, fold=3):
    """A sheet with a folded top-right corner."""
    x0, y0, x1, y1 = box
    d.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill=fill, outline=(64, 64, 64))
    d.line([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], fill=(64, 64, 64))


def library():
    """A library: a grey page with a blue gear."""
    img = Image.new("RGB", (16, 16), WHITE)
    d = ImageDraw.Draw(img)
    _page(d, (2, 1, 12, 14), (222, 226, 232))
    d.ellipse((4, 6, 10, 12), fill=(70, 110, 170), outline=(30, 50, 90))
    d.rectangle((6, 8, 8, 10), fill=(222, 226, 232))
    for x, y in ((7, 5), (3, 9), (11, 9), (7, 13)):
        d.point((x, y), fill=(30, 50, 90))
    return img


def package():
    """A run-time package: a brown box with a strap."""
    img = Image.new("RGB", (16, 16), WHITE)
    d = ImageDraw.Draw(img)
    d.polygon([(1, 5), (8, 2), (15, 5), (8, 8)], fill=(226, 180, 110), outline=(120, 80, 30))
    d.polygon([(1, 5), (8, 8), (8, 15), (1, 12)], fill=(196, 146, 80), outline=(120, 80, 30))
    d.polygon([(8, 8), (15, 5), (15, 12), (8, 15)], fill=(170, 120, 60), outline=(120, 80, 30))
    d.line([(4, 4), (11, 7), (11, 13)], fill=(200, 40, 40))
    return img


def program():
    """A program: a small window with a blue title bar."""
    img = Image.new("RGB", (16, 16), WHITE)
    d = ImageDraw.Draw(img)
    d.rectangle((1, 2, 14, 13), fill=(240, 240, 240), outline=(40, 40, 40))
    d.rectangle((2, 3, 13, 5), fill=(30, 80, 190))
    d.point((12, 4), fill=WHITE)
    d.rectangle((3, 7, 8, 8), fill=(150, 150, 150))
    d.rectangle((3, 10, 11, 11), fill=(150, 150, 150))
    return img


def source_position():
    """A source position: a page of text lines with one line marked by an
    arrow."""
    img = Image.new("RGB", (16, 16), WHITE)
    d = ImageDraw.Draw(img)
    _page(d, (3, 1, 14, 14), (255, 255, 240))
    for y in (4, 6, 10, 12):
        d.line([(6, y), (12, y)], fill=(120, 120, 120))
    d.line([(5, 8), (12, 8)], fill=(200, 30, 30))
    d.polygon([(0, 6), (3, 8), (0, 10)], fill=(200, 30, 30))
    return img


def monitor():
    """A monitor on its stand, the screen showing a red warning sign."""
    img = Image.new("RGB", (32, 32), MONITOR_KEY)
    d = ImageDraw.Draw(img)
    # Stand and foot.
    d.rectangle((13, 23, 18, 26), fill=(110, 110, 118), outline=(50, 50, 56))
    d.rectangle((7, 27, 24, 29), fill=(140, 140, 148), outline=(50, 50, 56))
    # Case and screen.
    d.rectangle((1, 2, 30, 23), fill=(196, 198, 204), outline=(50, 50, 56))
    d.rectangle((4, 5, 27, 19), fill=(24, 40, 86), outline=(20, 20, 24))
    d.point((27, 21), fill=(40, 200, 60))
    # The warning sign on the screen.
    d.polygon([(15, 7), (21, 17), (9, 17)], fill=(230, 40, 30), outline=(255, 230, 120))
    d.line([(15, 10), (15, 13)], fill=WHITE)
    d.point((15, 15), fill=WHITE)
    return img


PICTURES = {
    "reporter-dll.bmp": library,
    "reporter-bpl.bmp": package,
    "reporter-vcl.bmp": program,
    "reporter-pas.bmp": source_position,
    "reporter-monitor.bmp": monitor,
}
