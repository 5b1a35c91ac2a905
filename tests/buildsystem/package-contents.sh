#!/usr/bin/env bash
# Makes the Debian package of the build (cpack -G DEB) and checks what it
# holds and what it declares.
#   package-contents.sh BUILD_DIR
set -euo pipefail

build=$1
# shellcheck source=tests/buildsystem/checks.sh
source "$(dirname "$0")/checks.sh"

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/*.deb)
echo "== $(basename "$deb")"
dpkg-deb -c "$deb" | tee "$work/contents"
# dpkg-deb -c: permissions owner size date time path [-> target]
awk '{ line = $6; for (i = 7; i <= NF; ++i) line = line " " $i; print line }' "$work/contents" \
  >"$work/paths"

for entry in \
    "./usr/bin/compass-demo" \
    "./usr/lib/libXALHost.so.0.1.0" \
    "./usr/lib/libXALHost.so.0 -> libXALHost.so.0.1.0" \
    "./usr/lib/libXALHost.so -> libXALHost.so.0" \
    "./usr/lib/libLUMOrvexBubble.so.0.1.0" \
    "./usr/lib/libLUMOrvexBubble.so.0 -> libLUMOrvexBubble.so.0.1.0" \
    "./usr/lib/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.0.1.0" \
    "./usr/lib/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.0 -> libLUMOrvexCompass.so.0.1.0" \
    "./usr/include/LUMOrvexCompass/host/XALVar.h" \
    "./usr/include/LUMOrvexCompass/compass/XALILUMBubbleCompass.h" \
    "./usr/lib/cmake/LUMOrvexCompass/LUMOrvexCompassConfig.cmake" \
    "./usr/lib/cmake/LUMOrvexCompass/LUMOrvexCompassTargets.cmake" \
    "./usr/lib/pkgconfig/LUMOrvexCompass.pc" \
    "./usr/share/LUMOrvexCompass/catalogs/en/XALLUMBubbleCompassLegendBubble.msg" \
    "./usr/share/LUMOrvexCompass/catalogs/fr/XALLUMBubbleCompassLegendBubble.msg" \
    "./usr/share/LUMOrvexCompass/data/sample.json" \
    "./usr/share/LUMOrvexCompass/web/index.html" \
    "./usr/share/LUMOrvexCompass/web/compass.js"; do
  grep -qxF -- "$entry" "$work/paths" || fail "the package lacks $entry"
done
# Everything under /usr.
if grep -vE '^\./(usr/.*)?$' "$work/paths"; then fail "the package installs outside /usr"; fi

package=$(dpkg-deb -f "$deb" Package)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Package: $package"
echo "Depends: $depends"
[ "$package" = lumorvexcompass ] || fail "package name '$package'"
echo "$depends" | grep -qE '(^|, )libicu[0-9]+($|[ ,])' || fail "no ICU runtime among the dependencies"
echo "$depends" | grep -qE '(^|, )libstdc\+\+6' || fail "no C++ runtime among the dependencies"
echo "$depends" | grep -qE '(^|, )libcpp-httplib[0-9.]+($|[ ,])' ||
  fail "no cpp-httplib runtime among the dependencies (compass-demo --serve links it)"
echo "$depends" | grep -qE '(^|, )libedit2($|[ ,])' ||
  fail "no libedit runtime among the dependencies (compass-demo --interactive links it)"

finish "the package holds the installed tree"
