#!/bin/sh
# Makes the embedded Korean UI font from Debian's Noto Sans CJK (fonts-noto-cjk): the
# Korean face of the collection, cut down to Hangul, Latin and the punctuation the UI
# uses, and named "Noto Sans KR" so that it is told apart from the full system face.
# The results are committed; run this again only to change the character set.
#   scripts/make-korean-font.sh [output folder]   (default: sender/resources/fonts)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/sender/resources/fonts}
src=/usr/share/fonts/opentype/noto
# fontTools comes from Debian (python3-fonttools), whatever python3 is first on PATH.
python=/usr/bin/python3
face=1 # index of "Noto Sans CJK KR" in the collections

# Basic Latin, Latin-1, Latin Extended-A (the European translations), general
# punctuation, arrows and shapes (› · • ● … — ×), Hangul Jamo, compatibility Jamo,
# the Hangul syllables and the full-width forms.
unicodes="U+0020-007E,U+00A0-00FF,U+0100-017F,U+0152-0153,U+02C6-02DC,U+2000-206F,\
U+20A9,U+20AC,U+2122,U+2190-2199,U+2200-22FF,U+25A0-25FF,U+1100-11FF,U+3000-303F,\
U+3130-318F,U+AC00-D7A3,U+FF01-FF5E"

mkdir -p "$out"
for weight in Regular Bold; do
    "$python" -m fontTools.subset "$src/NotoSansCJK-$weight.ttc" --font-number=$face \
        --unicodes="$unicodes" --layout-features='*' --name-IDs='*' --name-languages='*' \
        --output-file="$out/NotoSansKR-$weight.otf.tmp"
    "$python" - "$out/NotoSansKR-$weight.otf.tmp" "$out/NotoSansKR-$weight.otf" <<'PY'
import re
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
for record in font["name"].names:
    text = record.toUnicode()
    renamed = text.replace("Noto Sans CJK KR", "Noto Sans KR").replace("NotoSansCJKkr", "NotoSansKR")
    if renamed != text:
        record.string = renamed
cff = font["CFF "].cff
cff.fontNames = [re.sub(r"NotoSansCJK[a-z]{2}", "NotoSansKR", n) for n in cff.fontNames]
font.save(sys.argv[2])
PY
    rm -f "$out/NotoSansKR-$weight.otf.tmp"
done

# The licence shipped beside the font: its copyright line, the preface and the OFL text
# as Debian's package states it.
"$python" - "$out/NotoSansKR-Regular.otf" /usr/share/doc/fonts-noto-cjk/copyright \
    "$out/NotoSansKR-OFL.txt" <<'PY'
import sys
from fontTools.ttLib import TTFont

copyright_line = TTFont(sys.argv[1])["name"].getDebugName(0)
lines = open(sys.argv[2], encoding="utf-8").read().split("\n")
start = lines.index("License: SIL-1.1", lines.index("License: SIL-1.1") + 1) + 1
text = []
for line in lines[start:]:
    if not line.startswith(" "):
        break
    text.append("" if line == " ." else line[1:])
with open(sys.argv[3], "w", encoding="utf-8") as out:
    out.write(copyright_line + "\n\n")
    out.write("This Font Software is licensed under the SIL Open Font License, Version 1.1.\n")
    out.write("This license is copied below, and is also available with a FAQ at:\n")
    out.write("https://openfontlicense.org\n\n")
    out.write("\n".join(text).rstrip("\n") + "\n")
PY
ls -l "$out"/NotoSansKR-*
