#!/usr/bin/env python3
"""Writes the benchmark's game archive: about 2000 deflated entries of mixed sizes, like a game's
files (many small ones, some medium, a few large), each half incompressible and half text-like."""
import os
import random
import sys
import zipfile

KIB = 1024
MIB = 1024 * KIB


def content(size, rng):
    text = (b"level map texture sound shader script dialog actor " * 100)[: 4 * KIB]
    parts = []
    left = size
    while left > 0:
        parts.append(os.urandom(min(left, 4 * KIB)))
        left -= len(parts[-1])
        if left > 0:
            start = rng.randrange(0, 64)
            parts.append(text[start : start + min(left, 4 * KIB - 64)])
            left -= len(parts[-1])
    return b"".join(parts)


def main():
    out = sys.argv[1]
    rng = random.Random(2024)
    sizes = [rng.randint(1 * KIB, 64 * KIB) for _ in range(1500)]
    sizes += [rng.randint(100 * KIB, 2 * MIB) for _ in range(450)]
    sizes += [rng.randint(18 * MIB, 43 * MIB) for _ in range(50)]
    rng.shuffle(sizes)
    folders = ["", "bin/", "data/", "data/maps/", "data/sounds/", "textures/", "scripts/"]
    with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for index, size in enumerate(sizes):
            name = f"{rng.choice(folders)}file{index:04d}.bin"
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            archive.writestr(info, content(size, rng))
    os.rename(out + ".part", out)


if __name__ == "__main__":
    main()
