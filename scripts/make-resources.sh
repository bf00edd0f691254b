#!/usr/bin/env bash
# Regenerates the committed pictures in resources/ with ImageMagick and rsvg-convert: the two
# image-list strips from the Tango icon theme (resources/images.txt says which icon goes to which
# number), the logo, the product picture, the window and desktop icons and the dialogs' glyphs,
# each also at twice its size (name@2x.png) for high-density screens. Run it after changing
# images.txt. Needs imagemagick, librsvg2-bin (rsvg-convert) and tango-icon-theme.
set -euo pipefail
cd "$(dirname "$0")/../resources"
tango=/usr/share/icons/Tango
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

strip() { # list size output 2x-output
    local files=() files2=()
    while read -r list index icon; do
        [[ $list == "$1" ]] || continue
        ((index == ${#files[@]})) || { echo "images.txt: $list $index out of order" >&2; exit 1; }
        files+=("$tango/$2x$2/$icon.png")
        files2+=("$(twice "$icon" "$2")")
    done < <(grep -v '^#' images.txt)
    convert "${files[@]}" -background none -gravity center -extent "$2x$2" +append -strip "$3"
    convert "${files2[@]}" -background none -gravity center -extent "$(($2 * 2))x$(($2 * 2))" +append -strip "$4"
    echo "$3, $4: ${#files[@]} images"
}

# An icon at twice the size: Tango's own 32 x 32 drawing for a 16 x 16 image, otherwise rendered
# from its scalable drawing. mail-mark-not-junk has no scalable drawing: its 32 x 32 picture is
# enlarged (image 46 of the large list, which no window shows).
twice() { # icon size
    local n=$(($2 * 2)) out="$work/${1//\//-}-$(($2 * 2)).png"
    if [[ -f $tango/${n}x$n/$1.png ]]; then
        echo "$tango/${n}x$n/$1.png"
        return
    fi
    if [[ -e $tango/scalable/$1.svg ]]; then
        rsvg-convert -w "$n" -h "$n" "$tango/scalable/$1.svg" -o "$out"
    else
        convert "$tango/32x32/$1.png" -resize "${n}x$n" "$out"
    fi
    echo "$out"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strip large 32 large.png large@2x.png
strip small 16 small.png small@2x.png

bird() { # appends a small finch at a scale to the array "draw": body, tail, head, beak, eye
    local s=$1 x=$2 y=$3
    draw+=(-fill '#c8642a' -draw "ellipse $x,$y $((14 * s)),$((10 * s)) 0,360"
        -fill '#8a3f1c' -draw "polygon $((x - 12 * s)),$((y - 2 * s)) $((x - 24 * s)),$((y - 8 * s)) $((x - 22 * s)),$((y + 4 * s))"
        -fill '#c8642a' -draw "circle $((x + 12 * s)),$((y - 8 * s)) $((x + 12 * s)),$((y - 15 * s))"
        -fill '#e8b23a' -draw "polygon $((x + 18 * s)),$((y - 10 * s)) $((x + 26 * s)),$((y - 7 * s)) $((x + 18 * s)),$((y - 5 * s))"
        -fill '#20242a' -draw "circle $((x + 14 * s)),$((y - 9 * s)) $((x + 15 * s)),$((y - 9 * s))")
}

# The logo and the product picture, drawn at a scale k (1, and 2 for high-density screens).
logo() { # k output
    local k=$1
    draw=()
    bird $((2 * k)) $((54 * k)) $((62 * k))
    convert -size $((336 * k))x$((112 * k)) xc:none "${draw[@]}" \
        -font "$font" -pointsize $((29 * k)) -fill '#23415f' -annotate +$((112 * k))+$((66 * k)) Harrowfinch \
        -font "$font" -pointsize $((13 * k)) -fill '#5b6b7a' -annotate +$((114 * k))+$((88 * k)) 'by Corvane' \
        -depth 8 -strip "$2"
}
picture() { # k output
    local k=$1
    draw=()
    bird $((5 * k)) $((200 * k)) $((120 * k))
    convert -size $((400 * k))x$((306 * k)) gradient:'#f4f7fb-#cfdceb' \
        -fill white -draw "roundrectangle $((20 * k)),$((20 * k)) $((380 * k)),$((286 * k)) $((18 * k)),$((18 * k))" "${draw[@]}" \
        -font "$font" -pointsize $((36 * k)) -fill '#23415f' -gravity south -annotate +0+$((56 * k)) Harrowfinch \
        -font "$font" -pointsize $((14 * k)) -fill '#5b6b7a' -annotate +0+$((34 * k)) Corvane -depth 8 -strip "$2"
}
logo 1 logo.png
logo 2 logo@2x.png
picture 1 picture.png
picture 2 picture@2x.png

# The program's icon: icons/harrowfinch.svg (drawn for Harrowfinch, the same finch) at the sizes
# of the desktop's icon theme; the window icon uses them too.
for n in 16 32 48 64 128 256; do
    rsvg-convert -w "$n" -h "$n" icons/harrowfinch.svg -o "icons/harrowfinch-$n.png"
done

# The dialogs' glyphs and their pictures at twice the size.
cp "$tango/16x16/actions/system-log-out.png" dialogs/close-16.png
cp "$tango/32x32/actions/system-log-out.png" dialogs/close-16@2x.png
cp "$tango/16x16/apps/help-browser.png" dialogs/help-16.png
cp "$tango/32x32/apps/help-browser.png" dialogs/help-16@2x.png
cp "$tango/24x24/apps/internet-web-browser.png" dialogs/web-24.png
rsvg-convert -w 48 -h 48 "$tango/scalable/apps/internet-web-browser.svg" -o dialogs/web-24@2x.png

identify large.png large@2x.png small.png small@2x.png logo.png logo@2x.png picture.png picture@2x.png \
    icons/*.png dialogs/*.png
