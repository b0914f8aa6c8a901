#!/bin/sh
# Writes the byte-exact sample files that the text-file tests open and save again. The bytes are
# spelled out so the fixtures never depend on the tools or locale of the machine that made them.
set -eu
out="$(dirname "$0")/../tests/quillon/fixtures/roundtrip"
mkdir -p "$out"
cd "$out"

printf 'Hello, \344\270\226\347\225\214\nSecond line\n'           >utf8-lf.txt
printf '\357\273\277BOM \344\270\255\346\226\207\r\nline two\r\n'  >utf8-bom-crlf.txt
printf '\357\273\277\357\273\277x\n'                               >utf8-double-bom.txt
printf '\357\277\276 noncharacter\n'                               >utf8-noncharacter.txt
printf '\377\376H\000i\000 \000\055\116\207\145\r\000\n\000\075\330\000\336\r\000\n\000' \
                                                                    >utf16le-bom.txt
printf '\376\377\000H\000i\000 \116\055\145\207\000\n\000L'        >utf16be-bom.txt
printf '\377\376\000\330A\000\n\000'                               >utf16le-lone-surrogate.txt
printf '\377\376A\000B'                                            >utf16le-odd-length.txt
printf '\326\320\316\304\r\n'                                      >gbk.txt
printf '\224\071\374\066\n'                                        >gb18030-four-byte.txt
printf 'one\ntwo\nthree\n'                                         >lf.txt
printf 'one\r\ntwo\r\nthree\r\n'                                   >crlf.txt
printf 'one\rtwo\rthree\r'                                         >cr.txt
printf 'a\r\nb\nc\rd\r\r\ne\n\rf'                                  >mixed.txt
printf 'one\r\ntwo'                                                >no-final-newline.txt
printf 'a\000b\n'                                                  >nul.txt
printf 'caf\351\n'                                                 >latin1.txt
printf 'abc\377\376\n'                                             >invalid-utf8.txt
printf 'ab\355\240\200\n'                                          >utf8-encoded-surrogate.txt
printf 'ab\340\200\257\n'                                          >utf8-overlong.txt
printf 'ab\364\220\200\200\n'                                      >utf8-beyond-unicode.txt
printf 'ab\344\270'                                                >truncated-utf8.txt
: >empty.txt
# A 1x1 PNG: signature, IHDR, IDAT, IEND.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\000\001\000\000\000\001\010\006\000\000\000\037\025\304\211' \
                                                                    >image.png
printf '\000\000\000\nIDATx\234c\000\001\000\000\005\000\001\r\n-\264\000\000\000\000IEND\256B`\202' \
                                                                   >>image.png
# Every byte value once.
i=0
while [ $i -lt 256 ]; do
    printf "\\$(printf %03o $i)"
    i=$((i + 1))
done >all-bytes.bin
