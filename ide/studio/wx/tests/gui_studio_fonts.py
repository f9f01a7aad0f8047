"""The studio draws a browser's word in the label font, "Arial" with a cell
18 pixels high (the nearest sans font that fontconfig gives for Arial):
the word's ink on the form is as wide as ImageMagick draws "BROWSER" in
that font file with an 18-pixel line, measured over the rows that no
diagonal line of the likeness crosses."""
import os
import subprocess
import time

from studio_driver import check, main, start_studio, xy

HEAD = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="" width="660" height="300" posx="0" posy="0">\n')
BROWSER = ('      <object id="1" caption="" state="3" name="TAD_BROWSER_1" width="600" height="200" '
           'posx="10" posy="10" class="BROWSER" />\n')
TAIL = '   </form>\n</tad_head>\n'
BACKGROUND = (240, 240, 240)


def oracle_width(cell):
    """The ink width of "BROWSER" drawn by ImageMagick in the font file that
    fontconfig gives for Arial, at the largest size (quarter points at 72
    dots an inch, so points are pixels) whose line (ascent and descent) is
    at most `cell` pixels high: a font "height" counts the whole cell."""
    font = subprocess.run(["fc-match", "-f", "%{file}", "Arial"], stdout=subprocess.PIPE, timeout=30).stdout.decode()

    def measure(size, trim):
        args = ["convert", "-font", font, "-pointsize", "%.2f" % size, "-density", "72", "label:BROWSER"]
        args += ["-trim", "-format", "%w", "info:"] if trim else ["-format", "%h", "info:"]
        return int(subprocess.run(args, stdout=subprocess.PIPE, timeout=30).stdout.decode())

    size = 6.0
    while measure(size + 0.25, False) <= cell:
        size += 0.25
    return measure(size, True)


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "fonts.rsc")
    with open(form, "w") as f:
        f.write(HEAD + BROWSER + TAIL)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the browser", lambda s: "object_TAD_BROWSER_1" in s and int(s["form"].split(",")[2]) > 0)
    time.sleep(0.8)
    fx, fy = xy(s, "form")
    left, top = fx + 10, fy + 10
    want = oracle_width(18)
    for _ in range(10):
        png = q.shot("browser")
        # rows 94..106 of the likeness: the word's middle, clear of its lines
        px = q.pixels(png, left, top + 94, 600, 13)
        ink = [i % 600 for i, p in enumerate(px) if sum(abs(a - b) for a, b in zip(p, BACKGROUND)) > 60]
        if ink:
            break
        time.sleep(0.5)
    check(ink, "the browser's word drawn: %s" % png)
    width = max(ink) - min(ink) + 1
    check(abs(width - want) <= 4, "the word %d pixels wide, BROWSER in the font with an 18-pixel cell %d (%s)" % (width, want, png))
    q.focus("^Studio")
    q.key("ctrl+w")
    check(q.exit_status() == 0, "the studio closed")


if __name__ == "__main__":
    main(body)
