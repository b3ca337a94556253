#!/usr/bin/python3
"""Makes the WebP test clips with the webp tools, into the folder given.

Frames are drawn with Pillow; the clips are made by img2webp and gif2webp,
exactly with the commands below, so the tests read what the world's encoder
writes:

  img2webp -kmin 3 -kmax 5 -lossless f*.png -d ... -o lossless.webp
  img2webp -kmin 3 -kmax 5 -lossy f*.png -o lossy.webp
  img2webp -kmin 3 -kmax 5 -mixed (alpha frames) -o mixed_alpha.webp
  img2webp -kmin 0 (every frame but the first a non-key frame) -o nokey.webp
  gif2webp moving.gif -o gif_lossless.webp  (and -lossy, -mixed)
"""
import os
import subprocess
import sys

from PIL import Image, ImageDraw

W, H = 96, 64
FRAMES = 12


def frame(i, alpha):
    background = (0, 0, 0, 0) if alpha else (20, 40, 90, 255)
    image = Image.new("RGBA", (W, H), background)
    draw = ImageDraw.Draw(image)
    for k in range(3):
        x = (i * (5 + k * 3) + k * 25) % (W - 20)
        y = (i * (3 + k) + k * 15) % (H - 16)
        fill = (200 - k * 60, 60 + k * 70, 30 + 10 * i, 255 if k != 1 else 140)
        draw.rectangle([x, y, x + 18, y + 14], fill=fill)
    draw.ellipse([W - 30, 4 + i, W - 6, 20 + i], fill=(255, 255, 255, 90 if alpha else 255))
    return image


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(out):
    os.makedirs(out, exist_ok=True)
    opaque, alpha = [], []
    for i in range(FRAMES):
        p = os.path.join(out, "o%02d.png" % i)
        frame(i, False).save(p)
        opaque.append(p)
        p = os.path.join(out, "a%02d.png" % i)
        frame(i, True).save(p)
        alpha.append(p)

    def timed(files, mode):
        args = []
        for i, f in enumerate(files):
            args += [mode, "-d", str(40 + 10 * (i % 4)), f]
        return args

    o = lambda name: os.path.join(out, name)
    run("img2webp", "-kmin", "3", "-kmax", "5", *timed(opaque, "-lossless"), "-o", o("lossless.webp"))
    run("img2webp", "-kmin", "3", "-kmax", "5", *timed(opaque, "-lossy"), "-o", o("lossy.webp"))
    run("img2webp", "-kmin", "3", "-kmax", "5", "-mixed", *timed(alpha, "-lossless"), "-o", o("mixed_alpha.webp"))
    run("img2webp", "-kmin", "0", *timed(alpha, "-lossy"), "-o", o("nokey.webp"))

    gif = [frame(i, True) for i in range(FRAMES)]
    gif[0].save(o("moving.gif"), save_all=True, append_images=gif[1:], duration=70,
                disposal=[2, 1] * (FRAMES // 2), transparency=0, optimize=True, loop=0)
    run("gif2webp", "-quiet", o("moving.gif"), "-o", o("gif_lossless.webp"))
    run("gif2webp", "-quiet", "-lossy", o("moving.gif"), "-o", o("gif_lossy.webp"))
    run("gif2webp", "-quiet", "-mixed", "-kmax", "4", o("moving.gif"), "-o", o("gif_mixed.webp"))


if __name__ == "__main__":
    main(sys.argv[1])
