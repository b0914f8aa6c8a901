#!/usr/bin/env bash
# Builds the Debian package of a build tree into a temporary folder and checks it: its name, its
# control fields (dependencies read from the linked libraries), the files an installation needs,
# and that the program in it runs from where the package puts it.
#   package.sh BUILD-DIR PACKAGE-VERSION APP-ID
set -u
build=$1 version=$2 appid=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -20 "$work/cpack.log")"
deb=$work/quillon_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$work"/*.deb 2>/dev/null)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillon ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
echo "Depends: $depends"
# The package names alone, one a line (a newer release may add the "t64" suffix).
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libasound2 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
  grep -qxF -e "$lib" -e "${lib}t64" <<<"$names" || fail "Depends lacks $lib"
done
# Our own libraries come with the package and are nobody's dependency.
grep -Eq 'platform|textbuffer|bvutils|VelaRes' <<<"$depends" && fail "Depends names a library of ours"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/quillon /usr/lib/quillon/libplatform.so /usr/lib/quillon/libtextbuffer.so \
         /usr/lib/quillon/libVelaRes.so /usr/lib/libbvutils.so.1 /usr/include/bvutils.h \
         /usr/lib/pkgconfig/bvutils.pc /usr/lib/cmake/bvutils/bvutilsConfig.cmake \
         /usr/share/doc/quillon/Quillon.html "/usr/share/applications/$appid.desktop" \
         "/usr/share/metainfo/$appid.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$appid.svg" \
         "/usr/share/icons/hicolor/48x48/apps/$appid.png" /usr/share/man/man1/quillon.1.gz; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done

# Unpacked anywhere, the program finds its libraries and answers.
dpkg-deb -x "$deb" "$work/tree"
grep -qx 'prefix=/usr' "$work/tree/usr/lib/pkgconfig/bvutils.pc" || fail "bvutils.pc is not for /usr"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/tree/usr/bin/quillon" --version) || fail "--version failed"
[ -n "$out" ] || fail "--version printed nothing"
echo "$(basename "$deb"): $(wc -l <"$work/contents") entries"
echo "1 passed, 0 failed"
