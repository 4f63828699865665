#!/usr/bin/env python3
"""Renders the lock screen's backdrop: soft glows of the product's palette over the night
background, with a faint grain against banding. Deterministic: the same file on every run.

Usage: make_backdrop.py [OUTPUT]   (default: ui/src/assets/backdrop.jpg beside this script's repo)
"""
import random
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter

WIDTH_PX, HEIGHT_PX = 1376, 768
BACKGROUND = (7, 9, 14)
# (centre x, centre y, radius x, radius y) as fractions of the canvas, colour, strength 0..1.
GLOWS = [
    ((0.18, 0.22, 0.55, 0.60), (99, 102, 241), 0.55),   # indigo, upper left
    ((0.86, 0.78, 0.50, 0.55), (6, 182, 212), 0.40),    # cyan, lower right
    ((0.70, 0.12, 0.30, 0.30), (129, 140, 248), 0.28),  # soft violet, top
    ((0.10, 0.95, 0.32, 0.28), (244, 63, 94), 0.16),    # a trace of rose, bottom left
]
GRAIN_AMPLITUDE = 5  # +- levels of grain; enough to break banding, small enough to compress
SEED = 0x7A12


def glow_mask(box, strength):
    """An elliptical glow that fades from `strength` at its centre to nothing at its rim."""
    cx, cy, rx, ry = box
    gradient = Image.radial_gradient("L")  # 256x256, 0 at the centre, 255 at the rim
    size = (max(1, int(2 * rx * WIDTH_PX)), max(1, int(2 * ry * HEIGHT_PX)))
    ellipse = gradient.resize(size, Image.BICUBIC)
    ellipse = ellipse.point(lambda v: int(max(0.0, 1.0 - v / 255.0) ** 2.2 * 255 * strength))
    mask = Image.new("L", (WIDTH_PX, HEIGHT_PX), 0)
    mask.paste(ellipse, (int(cx * WIDTH_PX - size[0] / 2), int(cy * HEIGHT_PX - size[1] / 2)))
    return mask


def arcs_layer():
    """Thin concentric arcs, a quiet echo of a vault door's dial."""
    layer = Image.new("L", (WIDTH_PX, HEIGHT_PX), 0)
    draw = ImageDraw.Draw(layer)
    cx, cy = int(WIDTH_PX * 0.74), int(HEIGHT_PX * 0.46)
    for i, radius in enumerate(range(150, 620, 78)):
        draw.arc((cx - radius, cy - radius, cx + radius, cy + radius),
                 start=200 + 9 * i, end=340 + 11 * i, fill=34 - 3 * i, width=2)
    return layer.filter(ImageFilter.GaussianBlur(1.2))


def grain(rng):
    noise = Image.frombytes("L", (WIDTH_PX, HEIGHT_PX), rng.randbytes(WIDTH_PX * HEIGHT_PX))
    noise = noise.point(lambda v: 128 + (v * (2 * GRAIN_AMPLITUDE + 1)) // 256 - GRAIN_AMPLITUDE)
    return Image.merge("RGB", (noise, noise, noise))


def render():
    image = Image.new("RGB", (WIDTH_PX, HEIGHT_PX), BACKGROUND)
    for box, colour, strength in GLOWS:
        image = Image.composite(Image.new("RGB", image.size, colour), image, glow_mask(box, strength))
    image = image.filter(ImageFilter.GaussianBlur(24))
    image = Image.composite(Image.new("RGB", image.size, (165, 180, 252)), image, arcs_layer())
    # Grain around mid-grey: adds and subtracts a few levels.
    image = ImageChops.add(image, grain(random.Random(SEED)), scale=1.0, offset=-128)
    return image


def main():
    default = Path(__file__).resolve().parent.parent / "ui" / "src" / "assets" / "backdrop.jpg"
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    out.parent.mkdir(parents=True, exist_ok=True)
    # Baseline (not progressive) JFIF, three components, 4:2:0.
    render().save(out, "JPEG", quality=86, optimize=True, progressive=False, subsampling=2)
    print(f"{out}: {out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
