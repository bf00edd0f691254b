#!/usr/bin/env bash
# Rebuilds the small seed images of the version reader's corpus: ELF objects with our version
# note (32/64-bit, both byte orders), ELF executables without a section table (the reader
# falls back to program headers) and stripped PE files with a version resource.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/versioninfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The note as the build writes it, with the description spelled out byte by byte: it is
# little-endian in every ELF, also a big-endian one.
sed -e 's/@_hf_file_version_list@/1,0,1,5/' -e 's/@_hf_product_version_list@/1,0,1,2/' \
    -e 's/@HARROWFINCH_FILE_VERSION@/1.0.1.5/' -e 's/@HARROWFINCH_PRODUCT_VERSION@/1.0.1.2/' \
    -e 's/\.long 0xFEEF04BD/.byte 0xBD,0x04,0xEF,0xFE/' \
    -e 's/\.short 1,0,1,5/.byte 1,0,0,0,1,0,5,0/' -e 's/\.short 1,0,1,2/.byte 1,0,0,0,1,0,2,0/' \
    "$here/../cmake/versionnote.S.in" >note.S
for t in x86_64-linux-gnu:elf64le i386-linux-gnu:elf32le powerpc-linux-gnu:elf32be \
    powerpc64-linux-gnu:elf64be; do
    clang --target="${t%%:*}" -c note.S -o "${t##*:}.o"
    llvm-strip-14 -o "$out/${t##*:}.o" "${t##*:}.o"
done
ld.lld -m elf_x86_64 -e 0 -z noseparate-code -o exe64 elf64le.o
llvm-strip-14 --strip-sections -o "$out/elf64-phdrs" exe64
ld.lld -m elf_i386 -e 0 -z noseparate-code -o exe32 elf32le.o
llvm-strip-14 --strip-sections -o "$out/elf32-phdrs" exe32

cat >start.c <<'C'
void start(void) {}
C
cat >full.rc <<'RC'
#include <winver.h>
VS_VERSION_INFO VERSIONINFO
FILEVERSION 1,0,1,5
PRODUCTVERSION 1,0,1,2
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "FileVersion", "1.0.1.5"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
RC
cat >fixed.rc <<'RC'
#include <winver.h>
VS_VERSION_INFO VERSIONINFO
FILEVERSION 2,10,0,65535
PRODUCTVERSION 2,10,0,0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_DLL
BEGIN
END
RC
# Tiny alignments keep the files about 1 KiB; the reader does not care.
flags=(-O2 -nostdlib -s -fno-asynchronous-unwind-tables
    -Wl,--file-alignment,16,--section-alignment,16,--no-insert-timestamp)
x86_64-w64-mingw32-windres full.rc -o full.o
x86_64-w64-mingw32-gcc "${flags[@]}" -e start -o "$out/pe64.exe" start.c full.o
i686-w64-mingw32-windres fixed.rc -o fixed.o
i686-w64-mingw32-gcc "${flags[@]}" -shared -e _start -o "$out/pe32.dll" start.c fixed.o
ls -l "$out"
