#!/usr/bin/env bash
# Builds the Debian packages of a build tree into a temporary folder and checks them:
#  - lintian, Debian's own checker, reports no error and no warning on any of them;
#  - each holds its part of the installation in the multiarch folders, and nothing of another's;
#  - the dependencies are read from the linked libraries, ours excepted, and the editor takes the
#    library at its own version;
#  - unpacked anywhere, the program finds its libraries and answers.
#   package.sh BUILD-DIR SOURCE-DIR PACKAGE-VERSION APP-ID
set -u
build=$1 source=$2 version=$3 appid=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir "$work/debs"
bash "$source/packaging/debian/make-debs" "$build" "$work/debs" "$version" >"$work/make-debs.log" 2>&1 ||
  fail "make-debs: $(tail -20 "$work/make-debs.log")"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "$work/debs/$1_${version}_$arch.deb"; }
for pkg in quillon libbvutils1 libbvutils-dev; do
  [ -f "$(deb $pkg)" ] || fail "no $(basename "$(deb $pkg)"); made: $(ls "$work/debs")"
done

# 1. lintian, as Debian's archive runs it: errors (E) and warnings (W) fail, notes (I) are shown.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps installs it)"
lintian --fail-on error,warning --display-info "$(deb quillon)" "$(deb libbvutils1)" \
  "$(deb libbvutils-dev)" >"$work/lintian.log" 2>"$work/lintian.err"
rc=$?
cat "$work/lintian.log"
case $rc in
  0) grep -qE '^[EW]: ' "$work/lintian.log" && fail "lintian's exit code hides the tags above" ;;
  2) fail "lintian reports errors or warnings: $(grep -E '^[EW]: ' "$work/lintian.log")" ;;
  *) fail "lintian did not run (exit $rc): $(tail -5 "$work/lintian.err")" ;;
esac

# 2. Who holds what. Every path is checked for its package; a path in two packages fails too.
for pkg in quillon libbvutils1 libbvutils-dev; do
  dpkg-deb -c "$(deb $pkg)" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' >"$work/$pkg.contents"
done
lib=/usr/lib/$multiarch
holds() {
  local pkg=$1 f
  shift
  for f in "$@"; do
    grep -qxF "$f" "$work/$pkg.contents" || fail "$pkg lacks $f"
  done
}
holds quillon /usr/bin/quillon "$lib/quillon/libtoolkit.so" "$lib/quillon/libtextbuffer.so" \
  "$lib/quillon/libVelaRes.so" /usr/share/doc/quillon/Quillon.html \
  "/usr/share/applications/$appid.desktop" "/usr/share/metainfo/$appid.metainfo.xml" \
  "/usr/share/icons/hicolor/scalable/apps/$appid.svg" "/usr/share/icons/hicolor/48x48/apps/$appid.png" \
  /usr/share/man/man1/quillon.1.gz /usr/share/doc/quillon/copyright /usr/share/doc/quillon/changelog.gz
holds libbvutils1 "$lib/libbvutils.so.1" "$lib/quillon/libplatformbase.so" \
  "$lib/quillon/libwinservice.so" \
  /usr/share/doc/libbvutils1/copyright /usr/share/doc/libbvutils1/changelog.gz
holds libbvutils-dev /usr/include/bvutils.h "$lib/libbvutils.so" "$lib/pkgconfig/bvutils.pc" \
  "$lib/cmake/bvutils/bvutilsConfig.cmake" "$lib/cmake/bvutils/bvutilsConfigVersion.cmake"
# Folders may be shared; files and links are not.
for pkg in quillon libbvutils1 libbvutils-dev; do
  dpkg-deb -c "$(deb $pkg)" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|'
done | sort | uniq -d >"$work/twice"
[ -s "$work/twice" ] && fail "in two packages: $(cat "$work/twice")"

# 3. Dependencies.
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
names() { sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$1"; }
for pkg in quillon libbvutils1 libbvutils-dev; do
  [ "$(field $pkg Version)" = "$version" ] || fail "$pkg Version: $(field $pkg Version)"
done
depends=$(field quillon Depends)
echo "quillon Depends: $depends"
echo "libbvutils1 Depends: $(field libbvutils1 Depends)"
# A newer release may add the "t64" suffix to a library package's name.
for name in libc6 libstdc++6 libqt6core6 libasound2 libqt6printsupport6; do
  names "$depends" | grep -qxF -e "$name" -e "${name}t64" || fail "quillon Depends lacks $name"
done
for name in libc6 libqt6gui6 libqt6widgets6; do
  names "$(field libbvutils1 Depends)" | grep -qxF -e "$name" -e "${name}t64" ||
    fail "libbvutils1 Depends lacks $name"
done
# The editor's toolkit prints and plays sounds; the library does neither.
for name in libasound2 libqt6printsupport6; do
  names "$(field libbvutils1 Depends)" | grep -qxF -e "$name" -e "${name}t64" &&
    fail "libbvutils1 Depends names $name"
done
grep -qF "libbvutils1 (= $version)" <<<"$depends" || fail "quillon does not take libbvutils1 at its version"
grep -qF "libbvutils1 (= $version)" <<<"$(field libbvutils-dev Depends)" ||
  fail "libbvutils-dev does not take libbvutils1 at its version"
# Our private libraries come with the packages and are nobody's dependency.
grep -Eq 'platformbase|winservice|toolkit|textbuffer|VelaRes' <<<"$depends$(field libbvutils1 Depends)" &&
  fail "a Depends names a private library"

# 4. Unpacked anywhere, the program finds its libraries and answers.
dpkg-deb -x "$(deb quillon)" "$work/tree"
dpkg-deb -x "$(deb libbvutils1)" "$work/tree"
dpkg-deb -x "$(deb libbvutils-dev)" "$work/tree"
grep -qx 'prefix=/usr' "$work/tree$lib/pkgconfig/bvutils.pc" || fail "bvutils.pc is not for /usr"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/tree/usr/bin/quillon" --version) || fail "--version failed"
[ -n "$out" ] || fail "--version printed nothing"
echo "1 passed, 0 failed"
