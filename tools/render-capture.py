#!/usr/bin/python3
"""Draws a tmux pane capture (capture-pane -p -e -N) as a PNG, cell by cell, the way a terminal
with the PC's sixteen colours shows it.

    render-capture.py CAPTURE PNG

Needs python3-pil and fonts-dejavu-core (Debian); tools/make-pictures installs them.
"""
import re
import sys

from PIL import Image, ImageDraw, ImageFont

COLUMNS, ROWS = 80, 25
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
SIZE = 16
# Terminal colour numbers (1 red, 4 blue) in the PC's palette; 8 to 15 the bright ones.
PALETTE = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = 7, 0
SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Pen:
    def __init__(self):
        self.foreground = None  # None: the terminal's own
        self.background = None
        self.bold = False
        self.reverse = False

    def copy(self):
        pen = Pen()
        pen.__dict__.update(self.__dict__)
        return pen

    def apply(self, parameters):
        values = [int(p) if p else 0 for p in re.split("[;:]", parameters)]
        i = 0
        while i < len(values):
            p = values[i]
            if p == 0:
                self.__init__()
            elif p == 1:
                self.bold = True
            elif p == 22:
                self.bold = False
            elif p == 7:
                self.reverse = True
            elif p == 27:
                self.reverse = False
            elif 30 <= p <= 37:
                self.foreground = p - 30
            elif p == 39:
                self.foreground = None
            elif 40 <= p <= 47:
                self.background = p - 40
            elif p == 49:
                self.background = None
            elif 90 <= p <= 97:
                self.foreground = p - 90 + 8
            elif 100 <= p <= 107:
                self.background = p - 100 + 8
            elif p in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
                colour = values[i + 2] if values[i + 2] < 16 else DEFAULT_FOREGROUND
                if p == 38:
                    self.foreground = colour
                else:
                    self.background = colour
                i += 2
            i += 1

    def colours(self):
        foreground = DEFAULT_FOREGROUND if self.foreground is None else self.foreground
        background = DEFAULT_BACKGROUND if self.background is None else self.background
        if self.bold and foreground < 8:
            foreground += 8  # bold shows bright, as on the PC
        if self.reverse:
            foreground, background = background, foreground
        return PALETTE[foreground], PALETTE[background]


def cells_of(capture):
    """The grid of (character, pen) cells; tmux carries a row's colours into the next."""
    grid = [[(" ", Pen())] * COLUMNS for _ in range(ROWS)]
    pen = Pen()
    for row, line in enumerate(capture.split("\n")[:ROWS]):
        column = 0
        position = 0
        while position < len(line):
            match = SGR.match(line, position)
            if match:
                pen.apply(match.group(1))
                position = match.end()
                continue
            if column < COLUMNS:
                grid[row][column] = (line[position], pen.copy())
            column += 1
            position += 1
    return grid


def main():
    capture_path, png_path = sys.argv[1], sys.argv[2]
    with open(capture_path, encoding="utf-8") as f:
        grid = cells_of(f.read())
    font = ImageFont.truetype(FONT, SIZE)
    bold_font = ImageFont.truetype(BOLD_FONT, SIZE)
    left, top, right, bottom = font.getbbox("M")
    width = round(font.getlength("M"))
    ascent, descent = font.getmetrics()
    height = ascent + descent
    image = Image.new("RGB", (COLUMNS * width, ROWS * height), PALETTE[DEFAULT_BACKGROUND])
    draw = ImageDraw.Draw(image)
    for row, cells in enumerate(grid):
        for column, (character, pen) in enumerate(cells):
            foreground, background = pen.colours()
            x, y = column * width, row * height
            draw.rectangle([x, y, x + width - 1, y + height - 1], fill=background)
            if character != " ":
                draw.text((x, y), character, font=bold_font if pen.bold else font,
                          fill=foreground)
    image.save(png_path, optimize=True)


if __name__ == "__main__":
    main()
