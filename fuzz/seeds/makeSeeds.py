#!/usr/bin/env python3
"""Writes the starting corpora of the loader's fuzz targets: small JPEGs of every kind the
decoder handles (through cjpeg and jpegtran, and ImageMagick for CMYK), small WMF and EMF files
using the common records, PNG, TIFF and WebP files of each layout (ImageMagick), HEIC and AVIF
files (heif-enc) and DNG files written here.
JPEG, metafile and Qt-format files start with the target's selector byte (see fuzzJpeg.cpp,
fuzzMetafile.cpp, fuzzQtPicture.cpp). The list stores, HEIF and raw files have none.

    python3 makeSeeds.py <output folder>
    # writes <output>/jpeg, metafile, store, qt, heif and raw
"""
import os
import struct
import subprocess
import sys
import tempfile


def jpeg_seeds(folder):
    width, height = 24, 16
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes([x * 10 % 256, y * 15 % 256, x * y * 7 % 256])
    # cjpeg writes each kind from the source; jpegtran rewrites the baseline file losslessly,
    # which gives the scan layouts and markers another encoder would.
    variants = {
        "baseline": [], "progressive": ["-progressive"], "arithmetic": ["-arithmetic"],
        "grey": ["-grayscale"], "restart444": ["-sample", "1x1", "-restart", "1"],
        "progressiveArithmetic": ["-progressive", "-arithmetic"], "rgb": ["-rgb"],
        "sampled422": ["-sample", "2x1", "-quality", "30"],
        "sampled440": ["-sample", "1x2", "-restart", "1B"],
        "optimized": ["-optimize", "-quality", "100"],
    }
    transcodes = {
        "tranProgressive": ["-progressive"], "tranArithmetic": ["-arithmetic"],
        "tranRestart": ["-restart", "2B"], "tranGrey": ["-grayscale"],
        "tranRotated": ["-rotate", "90"], "tranCropped": ["-crop", "13x9+3+2"],
    }
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source.ppm")
        with open(source, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height) + bytes(pixels))
        baseline = os.path.join(work, "baseline.jpg")
        for name, options in variants.items():
            out = os.path.join(work, name + ".jpg")
            subprocess.run(["cjpeg", *options, "-outfile", out, source], check=True)
            write_jpeg(folder, name, open(out, "rb").read())
        for name, options in transcodes.items():
            out = os.path.join(work, name + ".jpg")
            subprocess.run(["jpegtran", *options, "-outfile", out, baseline], check=True)
            write_jpeg(folder, name, open(out, "rb").read())
        # Adobe CMYK, which cjpeg does not write.
        cmyk = os.path.join(work, "cmyk.jpg")
        subprocess.run(["convert", source, "-colorspace", "CMYK", cmyk], check=True)
        write_jpeg(folder, "cmyk", open(cmyk, "rb").read())
        # Files cut short: inside the entropy data, and inside the headers.
        for name in ("baseline", "progressive", "arithmetic"):
            data = open(os.path.join(work, name + ".jpg"), "rb").read()
            write_jpeg(folder, name + "Cut", data[:len(data) * 2 // 3])
            write_jpeg(folder, name + "CutHeader", data[:len(data) // 8])
        # Frame headers that declare far more than the data could fill.
        for name in ("baseline", "progressive"):
            data = bytearray(open(os.path.join(work, name + ".jpg"), "rb").read())
            frame = max(data.find(b"\xff\xc0"), data.find(b"\xff\xc2"))
            data[frame + 5:frame + 9] = (16000).to_bytes(2, "big") * 2
            write_jpeg(folder, name + "Claims", bytes(data))


def write_jpeg(folder, name, data):
    # selector: bit 0 palette, bit 1 preview
    for selector in (0, 1, 0x32):
        with open(os.path.join(folder, "%s-%02x.jpg" % (name, selector)), "wb") as f:
            f.write(bytes([selector]) + data)


def dib(width, height):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    stride = (width * 3 + 3) // 4 * 4
    rows = b""
    for y in range(height):
        row = b"".join(bytes([(x * 80) % 256, (y * 90) % 256, 200]) for x in range(width))
        rows += row + b"\0" * (stride - len(row))
    return header + rows


def wmf_record(function, payload=b""):
    if len(payload) % 2:
        payload += b"\0"
    return struct.pack("<IH", 3 + len(payload) // 2, function) + payload


def words(*values):
    return b"".join(struct.pack("<h" if v < 0 else "<H", v) for v in values)


def wmf(records, objects, placeable):
    body = b"".join(records) + wmf_record(0)
    largest = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, objects, largest, 0)
    data = header + body
    if placeable:
        head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 2000, 1000, 1440, 0)
        checksum = 0
        for i in range(0, 20, 2):
            checksum ^= struct.unpack_from("<H", head, i)[0]
        data = head + struct.pack("<H", checksum) + data
    return data


def wmf_seeds():
    text = b"Hi %s <&>"
    font = words(-120, 0, 0, 0, 700) + bytes([1, 1, 0, 0, 0, 0, 0, 0]) + b"Arial".ljust(32, b"\0")
    drawing = [
        wmf_record(0x0103, words(8)),                       # SETMAPMODE anisotropic
        wmf_record(0x020B, words(0, 0)),                    # SETWINDOWORG
        wmf_record(0x020C, words(1000, 2000)),              # SETWINDOWEXT
        wmf_record(0x02FA, words(0, 20, 0, 0x00FF, 0x0000)),  # CREATEPENINDIRECT
        wmf_record(0x012D, words(0)),
        wmf_record(0x02FC, words(0, 0xFF00, 0x0000, 0)),    # CREATEBRUSHINDIRECT green
        wmf_record(0x012D, words(1)),
        wmf_record(0x001E),                                 # SAVEDC
        wmf_record(0x041B, words(500, 900, 100, 100)),      # RECTANGLE
        wmf_record(0x0418, words(900, 1900, 500, 1000)),    # ELLIPSE
        wmf_record(0x0324, words(3, 100, 900, 500, 600, 900, 900)),  # POLYGON
        wmf_record(0x0538, words(2, 3, 3, 0, 0, 50, 0, 0, 50, 60, 60, 90, 60, 60, 90)),
        wmf_record(0x0127, words(0xFFFF)),                  # RESTOREDC -1
        wmf_record(0x02FB, font),                           # CREATEFONTINDIRECT
        wmf_record(0x012D, words(2)),
        wmf_record(0x0209, words(0x00FF, 0x0000)),          # SETTEXTCOLOR
        wmf_record(0x0521, words(len(text)) + text + (b"\0" if len(text) % 2 else b"")
                   + words(300, 200)),                      # TEXTOUT
        wmf_record(0x0F43, struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, 2, 3, 0, 0,
                                       300, 400, 600, 1200) + dib(3, 2)),  # STRETCHDIB
        wmf_record(0x0142, words(5, 0) + dib(2, 2)),        # DIBCREATEPATTERNBRUSH
        wmf_record(0x012D, words(3)),
        wmf_record(0x041B, words(990, 1990, 800, 1500)),
    ]
    return {
        "placeable": wmf(drawing, 4, True),
        "plain": wmf(drawing, 4, False),
        "small": wmf(drawing[:9], 2, True),
    }


def emf_record(kind, payload=b""):
    if len(payload) % 4:
        payload += b"\0" * (4 - len(payload) % 4)
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf(records, handles):
    body = b"".join(records) + emf_record(14, struct.pack("<III", 0, 16, 20))
    count = len(records) + 2
    header = struct.pack("<iiii", 0, 0, 199, 99) + struct.pack("<iiii", 0, 0, 5291, 2619)
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, 108 + len(body), count,
                          handles, 0, 0, 0, 0)
    header += struct.pack("<iiii", 1920, 1080, 508, 286) + struct.pack("<IIIii", 0, 0, 0,
                                                                       508000, 286000)
    return emf_record(1, header) + body


def emf_seeds():
    text = "Hi %s <&> é".encode("utf-16-le")
    chars = len(text) // 2
    logfont = struct.pack("<iiiii", -16, 0, 0, 0, 400) + bytes(8) + "Arial".encode(
        "utf-16-le").ljust(64, b"\0")
    ext_text_offset = 8 + 16 + 12 + 40
    exttext = (struct.pack("<iiii", 10, 10, 150, 40) + struct.pack("<Iff", 1, 1.0, 1.0)
               + struct.pack("<iiIIIiiiiI", 20, 30, chars, ext_text_offset, 0, 0, 0, 0, 0, 0)
               + text)
    bitmap = dib(3, 2)
    stretch = struct.pack("<iiii", 0, 0, 60, 40) + struct.pack("<iiiiii", 120, 60, 0, 0, 3, 2)
    stretch += struct.pack("<IIIIIIii", 80, 40, 120, len(bitmap) - 40, 0, 0x00CC0020, 60, 40)
    stretch += bitmap
    records = [
        emf_record(39, struct.pack("<IIII", 1, 0, 0x0000FF, 0)),  # CREATEBRUSHINDIRECT
        emf_record(37, struct.pack("<I", 1)),
        emf_record(38, struct.pack("<IIiiI", 2, 0, 3, 0, 0xFF0000)),  # CREATEPEN
        emf_record(37, struct.pack("<I", 2)),
        emf_record(33),                                            # SAVEDC
        emf_record(35, struct.pack("<ffffff", 1, 0.2, 0, 1, 5, 5)),  # SETWORLDTRANSFORM
        emf_record(43, struct.pack("<iiii", 0, 0, 100, 100)),      # RECTANGLE
        emf_record(42, struct.pack("<iiii", 100, 20, 190, 90)),    # ELLIPSE
        emf_record(34, struct.pack("<i", -1)),                     # RESTOREDC
        emf_record(86, struct.pack("<iiiiI", 0, 0, 50, 50, 3) + words(0, 0, 50, 0, 25, 50)),
        emf_record(59), emf_record(27, struct.pack("<ii", 10, 10)),  # BEGINPATH, MOVETOEX
        emf_record(54, struct.pack("<ii", 90, 10)), emf_record(54, struct.pack("<ii", 50, 80)),
        emf_record(60), emf_record(62, struct.pack("<iiii", 0, 0, 100, 100)),
        emf_record(82, struct.pack("<I", 3) + logfont),           # EXTCREATEFONTINDIRECTW
        emf_record(37, struct.pack("<I", 3)),
        emf_record(84, exttext),                                   # EXTTEXTOUTW
        emf_record(81, stretch),                                   # STRETCHDIBITS
    ]
    return {"drawing": emf(records, 4), "small": emf(records[:7], 3)}


def store(columns, encoding="cp1251", header_lines=()):
    """A list store holding the given columns (row 0 first), CR LF after each line."""
    rows = max(len(column) for column in columns)
    lines = ["[~~~COMMON]", "ItsMe=~9977553311", "FileName=/opt/pairview/ListFiles.dat",
             "FontName=MS Sans Serif", "FontSize=8", "ColCount=%d" % len(columns),
             "RowCount=%d" % rows, "FixedCols=1", "FixedRows=1", "DefaultRowHeight=18"]
    lines += ["COL_%d=%d" % (i, 30 + 6 * i) for i in range(len(columns))]
    lines += list(header_lines) + [""]
    for i, column in enumerate(columns):
        lines += ["[~~-^v-~COL_%d]" % i] + column + [""]
    return "".join(line + "\r\n" for line in lines).encode(encoding)


def store_seeds():
    header = ["Nп/п", "Файл", "Размер", "Примечание", "Папка"]
    files = [["1", "a.jpg", "52114", "кот", "/home/user/Фото/"],
             ["2", "b.jpg", "48770", "", "/home/user/Фото/"]]
    columns = [list(column) for column in zip(header, *files)]
    escaped = [list(column) for column in zip(header, ["1", "a\u241bnb.jpg", "7",
                                                       "\u241b[~~-^v-~COL_1]", "/tmp/x\u241b\u241b/"])]
    return {
        "list1251": store(columns),
        "listUtf8": store(columns, "utf-8") + "😀".encode("utf-8"),
        "listMarkedUtf8": b"\xef\xbb\xbf" + store(columns, "utf-8"),
        "listUtf16": store(columns, "utf-16"),
        "listUtf16be": b"\xfe\xff" + store(columns, "utf-16-be"),
        "escapedCells": store(escaped, "utf-8"),
        "twoColumns": store([["Файл", "a.jpg"], ["Заметка", "кот"]]),
        "headerKeysTwice": store(columns, header_lines=["ColCount=2", "itsme=other", "COL_0=5"]),
        "fixedOutOfRange": store(columns).replace(b"FixedRows=1", b"FixedRows=3"),
    }


def qt_seeds(folder):
    """PNG, TIFF and WebP of each layout, each behind its selector byte (0 PNG, 1 TIFF, 2 WebP)."""
    kinds = {
        "png8.png": ["-depth", "8"], "png16.png": ["-depth", "16"],
        "pngAlpha.png": ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"],
        "pngPalette.png": ["-colors", "16", "-define", "png:color-type=3"],
        "pngGrey.png": ["-colorspace", "Gray"], "pngInterlaced.png": ["-interlace", "PNG"],
        "tiffLzw.tif": ["-compress", "LZW"], "tiffZip16.tif": ["-compress", "Zip", "-depth", "16"],
        "tiffJpeg.tif": ["-compress", "JPEG"], "tiffTurned.tif": ["-orient", "RightTop"],
        "tiffAlpha.tif": ["-alpha", "set"], "tiffGrey.tif": ["-colorspace", "Gray"],
        "webpLossy.webp": ["-quality", "50"],
        "webpLossless.webp": ["-define", "webp:lossless=true"],
        "webpAlpha.webp": ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"],
    }
    selectors = {".png": 0, ".tif": 1, ".webp": 2}
    with tempfile.TemporaryDirectory() as work:
        for name, options in kinds.items():
            out = os.path.join(work, name)
            subprocess.run(["convert", "-size", "19x13", "gradient:red-blue", *options, out],
                           check=True)
            selector = selectors[os.path.splitext(name)[1]]
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bytes([selector]) + open(out, "rb").read())


def heif_seeds(folder):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source.png")
        # The AV1 encoder aborts on some very small pictures.
        subprocess.run(["convert", "-size", "64x48", "gradient:red-blue", "-depth", "8", source],
                       check=True)
        alpha = os.path.join(work, "alpha.png")
        subprocess.run(["convert", source, "-alpha", "set", "-channel", "A", "-evaluate", "set",
                        "50%", alpha], check=True)
        for name, options, picture in (("lossy.heic", ["-q", "50"], source),
                                       ("alpha.heic", ["-q", "50"], alpha),
                                       ("lossless.heic", ["-L", "-p", "chroma=444"], source),
                                       ("lossy.avif", ["-A", "-q", "50"], source),
                                       ("alpha.avif", ["-A", "-q", "50"], alpha)):
            out = os.path.join(folder, name)
            subprocess.run(["heif-enc", *options, "-o", out, picture], check=True,
                           stdout=subprocess.DEVNULL)


def tiff_directory(entries, at):
    """A little-endian TIFF directory written at `at`, its longer values after it.
    entries: (tag, type, values) with type 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL,
    10 SRATIONAL (rationals given as floats)."""
    formats = {1: "B", 2: "B", 3: "H", 4: "I", 5: "II", 10: "ii"}
    entries = sorted(entries)
    extra_at = at + 2 + 12 * len(entries) + 4
    ifd, extra = struct.pack("<H", len(entries)), b""
    for tag, kind, values in entries:
        if kind in (5, 10):
            data = b"".join(struct.pack("<" + formats[kind], round(v * 10000), 10000)
                            for v in values)
        else:
            data = b"".join(struct.pack("<" + formats[kind], v) for v in values)
        ifd += struct.pack("<HHI", tag, kind, len(values))
        if len(data) <= 4:
            ifd += data.ljust(4, b"\0")
        else:
            ifd += struct.pack("<I", extra_at + len(extra))
            extra += data + (b"\0" if len(data) % 2 else b"")
    return ifd + b"\0\0\0\0" + extra


def dng(width, height, orientation, preview=None):
    """A DNG of a colour-filter mosaic, its first directory a JPEG preview when one is given."""
    samples = b"".join(struct.pack("<H", ((x * 37 + y * 11) % 256) * 16)
                       for y in range(height) for x in range(width))
    return dng_bytes(width, height, orientation, samples, preview)


def dng_bytes(width, height, orientation, samples, preview=None):
    """The same with the mosaic's 16-bit samples given."""
    main_tags = [(50706, 1, [1, 4, 0, 0]), (271, 2, list(b"Pairview\0")),
                 (50708, 2, list(b"Pairview Test\0")), (274, 3, [orientation]),
                 (50721, 10, [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557,
                              -0.2040, 1.0570]),
                 (50778, 3, [21]), (50728, 5, [1, 1, 1])]

    def raw_tags(strip_at):
        return [(254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [16]),
                (259, 3, [1]), (262, 3, [32803]), (273, 4, [strip_at]), (277, 3, [1]),
                (278, 4, [height]), (279, 4, [len(samples)]), (284, 3, [1]),
                (33421, 3, [2, 2]), (33422, 1, [0, 1, 1, 2]), (50717, 4, [4095])]

    if preview is None:
        at = 8 + len(samples)
        return struct.pack("<2sHI", b"II", 42, at) + samples + tiff_directory(
            raw_tags(8) + main_tags, at)
    jpeg, (preview_width, preview_height) = preview
    jpeg_padded = jpeg + (b"\0" if len(jpeg) % 2 else b"")
    jpeg_at = 8 + len(samples)
    raw_at = jpeg_at + len(jpeg_padded)
    raw_ifd = tiff_directory(raw_tags(8), raw_at)
    main_at = raw_at + len(raw_ifd)
    main_tags += [(254, 4, [1]), (256, 4, [preview_width]), (257, 4, [preview_height]),
                  (258, 3, [8, 8, 8]), (259, 3, [7]), (262, 3, [6]), (273, 4, [jpeg_at]),
                  (277, 3, [3]), (278, 4, [preview_height]), (279, 4, [len(jpeg)]),
                  (330, 4, [raw_at])]
    return (struct.pack("<2sHI", b"II", 42, main_at) + samples + jpeg_padded + raw_ifd
            + tiff_directory(main_tags, main_at))


def raw_seeds(folder):
    with tempfile.TemporaryDirectory() as work:
        jpeg = os.path.join(work, "preview.jpg")
        subprocess.run(["convert", "-size", "48x32", "gradient:red-blue", jpeg], check=True)
        preview = open(jpeg, "rb").read()
    # LibRaw takes nothing under 22 pixels a side for a raw picture.
    files = {"plain.dng": dng(48, 32, 1), "turned.dng": dng(48, 32, 6),
             "preview.dng": dng(48, 32, 8, (preview, (48, 32))),
             "thumbnail.dng": dng(96, 64, 1, (preview, (48, 32)))}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "store"), exist_ok=True)
    for name, data in store_seeds().items():
        with open(os.path.join(out, "store", name + ".dat"), "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(out, "jpeg"), exist_ok=True)
    os.makedirs(os.path.join(out, "metafile"), exist_ok=True)
    jpeg_seeds(os.path.join(out, "jpeg"))
    for name, data in wmf_seeds().items():
        with open(os.path.join(out, "metafile", name + ".wmf"), "wb") as f:
            f.write(b"\0" + data)
    for name, data in emf_seeds().items():
        with open(os.path.join(out, "metafile", name + ".emf"), "wb") as f:
            f.write(b"\1" + data)
    for kind, seeds in (("qt", qt_seeds), ("heif", heif_seeds), ("raw", raw_seeds)):
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        seeds(os.path.join(out, kind))


if __name__ == "__main__":
    main()
