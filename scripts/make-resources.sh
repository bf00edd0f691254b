#!/usr/bin/env bash
# Regenerates the committed pictures in resources/ with ImageMagick: the two image-list strips
# from the Tango icon theme (resources/images.txt says which icon goes to which number), the
# logo, the product picture and the window icon. Run it after changing images.txt.
set -euo pipefail
cd "$(dirname "$0")/../resources"
tango=/usr/share/icons/Tango
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

strip() { # list size output
    local files=()
    while read -r list index icon; do
        [[ $list == "$1" ]] || continue
        ((index == ${#files[@]})) || { echo "images.txt: $list $index out of order" >&2; exit 1; }
        files+=("$tango/$2x$2/$icon.png")
    done < <(grep -v '^#' images.txt)
    convert "${files[@]}" -background none -gravity center -extent "$2x$2" +append -strip "$3"
    echo "$3: ${#files[@]} images"
}
strip large 32 large.png
strip small 16 small.png

bird() { # appends a small finch at a scale to the array "draw": body, tail, head, beak, eye
    local s=$1 x=$2 y=$3
    draw+=(-fill '#c8642a' -draw "ellipse $x,$y $((14 * s)),$((10 * s)) 0,360"
        -fill '#8a3f1c' -draw "polygon $((x - 12 * s)),$((y - 2 * s)) $((x - 24 * s)),$((y - 8 * s)) $((x - 22 * s)),$((y + 4 * s))"
        -fill '#c8642a' -draw "circle $((x + 12 * s)),$((y - 8 * s)) $((x + 12 * s)),$((y - 15 * s))"
        -fill '#e8b23a' -draw "polygon $((x + 18 * s)),$((y - 10 * s)) $((x + 26 * s)),$((y - 7 * s)) $((x + 18 * s)),$((y - 5 * s))"
        -fill '#20242a' -draw "circle $((x + 14 * s)),$((y - 9 * s)) $((x + 15 * s)),$((y - 9 * s))")
}

draw=()
bird 2 54 62
convert -size 336x112 xc:none "${draw[@]}" \
    -font "$font" -pointsize 29 -fill '#23415f' -annotate +112+66 Harrowfinch \
    -font "$font" -pointsize 13 -fill '#5b6b7a' -annotate +114+88 'by Corvane' -depth 8 -strip logo.png

draw=()
bird 5 200 120
convert -size 400x306 gradient:'#f4f7fb-#cfdceb' \
    -fill white -draw 'roundrectangle 20,20 380,286 18,18' "${draw[@]}" \
    -font "$font" -pointsize 36 -fill '#23415f' -gravity south -annotate +0+56 Harrowfinch \
    -font "$font" -pointsize 14 -fill '#5b6b7a' -annotate +0+34 Corvane -depth 8 -strip picture.png

convert -size 16x16 xc:none -fill '#23415f' -draw 'roundrectangle 0,0 15,15 3,3' \
    -fill '#c8642a' -draw 'ellipse 7,9 5,4 0,360' -fill '#c8642a' -draw 'circle 11,6 11,3' \
    -fill '#e8b23a' -draw 'polygon 13,5 15,6 13,7' -depth 8 -strip icon16.png

identify large.png small.png logo.png picture.png icon16.png
