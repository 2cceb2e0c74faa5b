#!/usr/bin/env bash
# Draws the desktop icon from the dial image: the round dial on a transparent
# ground, 256 x 256 (needs ImageMagick). Usage: tools/make_icon.sh [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-assets/velquist.png}"
convert assets/watchFace.bmp \
  \( -size 256x256 xc:black -fill white -draw "circle 127.5,127.5 127.5,1" \) \
  -alpha off -compose copy_opacity -composite \
  -strip "PNG32:${out}"
echo "wrote ${out}"
