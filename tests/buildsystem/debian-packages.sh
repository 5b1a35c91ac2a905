#!/usr/bin/env bash
# Makes the Debian packages (scripts/package), runs lintian on them (no error,
# no warning), checks what each holds and declares, unpacks them together
# into a scratch folder (dpkg-deb -x) and runs the unpacked demo and the
# install test's consumer (built with find_package and with pkg-config)
# against it, and checks that apt-get can resolve an install of them all
# (--simulate). The machine's own package set is never changed, and the
# check says so at the end.
#   debian-packages.sh SOURCE_DIR CXX
# Exit status 77 (a skipped test) only when a Debian tool it needs is absent.
set -euo pipefail

source_dir=$1
cxx=$2

for tool in dpkg-buildpackage dh lintian dpkg-deb apt-get dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed, so the Debian packages cannot be made and checked" \
      "here (scripts/setup installs it on Debian)"
    exit 77
  fi
done

# shellcheck source=tests/buildsystem/checks.sh
source "$(dirname "$0")/checks.sh"
# shellcheck source=tests/buildsystem/consumer-run.sh
source "$(dirname "$0")/consumer-run.sh"

unset XAL_CATALOG_PATH XAL_LANGUAGE LUM_SHOWN_OBJECT_LIMIT XAL_MAX_SELECTION_MOVE \
  XAL_CATALOG_MAX_FILE_BYTES XAL_CATALOG_MAX_LINE_BYTES

installed_before=$(dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | sort)

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
upstream=${version%-*}

echo "== scripts/package"
if ! LUMO_JOBS=${LUMO_JOBS:-4} "$source_dir/scripts/package" "$work/debs" >"$work/paths" 2>"$work/package.err"; then
  cat "$work/package.err"
  fail "scripts/package failed"
  finish ""
fi
cat "$work/paths"
packages="libxalhost0.1 liblumorvexbubble0.1 lumorvexcompass-plugin lumorvexcompass-dev lumorvexcompass-demo
  lumorvexcompass-doc"
binaries="libxalhost0.1 liblumorvexbubble0.1 lumorvexcompass-plugin lumorvexcompass-demo"
# The API reference is the same on every architecture.
arch() { if [ "$1" = lumorvexcompass-doc ]; then echo all; else dpkg --print-architecture; fi; }
for p in $packages; do
  grep -qxF "$work/debs/${p}_${version}_$(arch "$p").deb" "$work/paths" ||
    fail "scripts/package did not print the path of $p"
done
for p in $binaries; do
  grep -qF "/${p}-dbgsym_${version}_" "$work/paths" || fail "no -dbgsym package for $p"
done
while read -r path; do
  [ -f "$path" ] || fail "$path is printed but not made"
done <"$work/paths"
mapfile -t debs <"$work/paths"
deb() { echo "$work/debs/${1}_${version}_$(arch "$1").deb"; }

echo "== lintian"
# The one tag the packages override: they are not uploaded to Debian, so no
# "intent to package" bug is closed. Any other override fails here.
overrides=$(cat "$source_dir"/debian/*.lintian-overrides | grep -vE '^\s*(#|$)' | awk '{print $1}' | sort -u)
[ "$overrides" = initial-upload-closes-no-bugs ] || fail "lintian overrides beyond the first upload's: $overrides"
lintian_status=0
lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
if [ "$lintian_status" -ne 0 ] || grep -qE '^[EW]: ' "$work/lintian"; then
  fail "lintian reports errors or warnings (status $lintian_status)"
else
  echo "lintian: no error, no warning on ${#debs[@]} packages"
fi

echo "== what each package holds"
contents() { dpkg-deb -c "$(deb "$1")" | awk '{ line = $6; for (i = 7; i <= NF; ++i) line = line " " $i; print line }'; }
expect_entries() {  # package entry...
  local package=$1
  shift
  contents "$package" >"$work/contents"
  for entry in "$@"; do
    grep -qxF -- "$entry" "$work/contents" || fail "$package lacks $entry"
  done
  if grep -vE '^\./(usr/.*)?$' "$work/contents"; then fail "$package installs outside /usr"; fi
}
for p in $packages; do
  expect_entries "$p" "./usr/share/doc/$p/copyright" "./usr/share/doc/$p/changelog.gz" \
    "./usr/share/doc/$p/changelog.Debian.gz"
  head -1 <(dpkg-deb --fsys-tarfile "$(deb "$p")" | tar -xOf - "./usr/share/doc/$p/copyright") |
    grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "$p: the copyright file is not in the machine-readable form"
done
expect_entries libxalhost0.1 "./$libdir/libXALHost.so.$upstream" \
  "./$libdir/libXALHost.so.0.1 -> libXALHost.so.$upstream"
expect_entries liblumorvexbubble0.1 "./$libdir/libLUMOrvexBubble.so.$upstream" \
  "./$libdir/libLUMOrvexBubble.so.0.1 -> libLUMOrvexBubble.so.$upstream"
expect_entries lumorvexcompass-plugin \
  "./$libdir/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.$upstream" \
  "./$libdir/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.0.1 -> libLUMOrvexCompass.so.$upstream" \
  "./usr/share/LUMOrvexCompass/catalogs/en/XALLUMBubbleCompassLegendBubble.msg" \
  "./usr/share/LUMOrvexCompass/catalogs/fr/XALLUMBubbleCompassLegendBubble.msg" \
  "./usr/share/LUMOrvexCompass/catalogs/de/XALOrvexSearchCompassLegendBubble.msg"
expect_entries lumorvexcompass-dev "./usr/include/LUMOrvexCompass/Version.h" \
  "./usr/include/LUMOrvexCompass/host/XALVar.h" \
  "./usr/include/LUMOrvexCompass/compass/XALILUMBubbleCompass.h" \
  "./usr/include/LUMOrvexCompass/reference/host/XALHostControl.h" \
  "./$libdir/libXALHost.so -> libXALHost.so.0.1" \
  "./$libdir/libLUMOrvexBubble.so -> libLUMOrvexBubble.so.0.1" \
  "./$libdir/cmake/LUMOrvexCompass/LUMOrvexCompassConfig.cmake" \
  "./$libdir/cmake/LUMOrvexCompass/LUMOrvexCompassTargets.cmake" \
  "./$libdir/pkgconfig/LUMOrvexCompass.pc"
expect_entries lumorvexcompass-demo "./usr/bin/compass-demo" \
  "./usr/share/man/man1/compass-demo.1.gz" \
  "./usr/share/LUMOrvexCompass/catalogs/en/LUMCompassDemo.msg" \
  "./usr/share/LUMOrvexCompass/data/sample.json" \
  "./usr/share/LUMOrvexCompass/web/index.html" \
  "./usr/share/LUMOrvexCompass/web/compass.js"
expect_entries lumorvexcompass-doc "./usr/share/doc/LUMOrvexCompass/html/index.html" \
  "./usr/share/doc/LUMOrvexCompass/html/Version_8h.html" \
  "./usr/share/doc-base/lumorvexcompass-doc.lumorvexcompass-api-reference"
# Each file is in one package only, and the link names only in -dev.
for p in $packages; do contents "$p" | grep -v '/$' | sed 's/ -> .*//'; done | sort | uniq -d >"$work/twice"
[ ! -s "$work/twice" ] || fail "files in more than one package: $(cat "$work/twice")"
for p in libxalhost0.1 liblumorvexbubble0.1 lumorvexcompass-plugin; do
  ! contents "$p" | grep -qE '\.so( |$)' || fail "$p holds a link name"
done

echo "== what each package declares"
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
for p in $packages; do
  [ -n "$(field "$p" Description | sed -n 2p)" ] || fail "$p has no long description"
done
for case in "lumorvexcompass-plugin|libxalhost0.1 (>= $upstream)" \
    "lumorvexcompass-plugin|liblumorvexbubble0.1 (>= $upstream)" \
    "liblumorvexbubble0.1|libxalhost0.1 (>= $upstream)" \
    "lumorvexcompass-demo|lumorvexcompass-plugin (= $version)" \
    "lumorvexcompass-demo|libxalhost0.1 (>= $upstream)" \
    "lumorvexcompass-dev|libxalhost0.1 (= $version)" \
    "lumorvexcompass-dev|lumorvexcompass-plugin (= $version)"; do
  p=${case%%|*}
  wanted=${case#*|}
  field "$p" Depends | tr ',' '\n' | sed 's/^ *//' | grep -qxF -- "$wanted" ||
    fail "$p does not depend on $wanted: $(field "$p" Depends)"
done
# The dependencies that dpkg-shlibdeps computed carry versions.
for p in $binaries; do
  field "$p" Depends | tr ',' '\n' | grep -E '^ *lib(c6|stdc\+\+6|icu[0-9]+|cpp-httplib|edit)' |
    grep -v '(>= ' && fail "$p has an unversioned library dependency"
done
field libxalhost0.1 Depends | grep -qE '(^|, )libicu[0-9]+ \(>= ' || fail "libxalhost0.1: no versioned ICU dependency"
field lumorvexcompass-demo Depends | grep -qE '(^|, )libcpp-httplib[0-9.]+ \(>= ' ||
  fail "lumorvexcompass-demo: no cpp-httplib dependency (compass-demo --serve links it)"
field lumorvexcompass-demo Depends | grep -qE '(^|, )libedit2 \(>= ' ||
  fail "lumorvexcompass-demo: no libedit dependency (compass-demo --interactive links it)"
for case in "libxalhost0.1|libXALHost 0.1 libxalhost0.1 (>= $upstream)" \
    "liblumorvexbubble0.1|libLUMOrvexBubble 0.1 liblumorvexbubble0.1 (>= $upstream)"; do
  p=${case%%|*}
  rm -rf "$work/control"
  dpkg-deb -e "$(deb "$p")" "$work/control"
  grep -qxF "${case#*|}" "$work/control/shlibs" 2>/dev/null || fail "$p: shlibs is not '${case#*|}'"
  grep -qxE 'activate-noawait ldconfig' "$work/control/triggers" 2>/dev/null || fail "$p: no ldconfig trigger"
  [ "$(field "$p" Multi-Arch)" = same ] || fail "$p is not Multi-Arch: same"
done

echo "== unpacked together"
root=$work/root
for path in "${debs[@]}"; do dpkg-deb -x "$path" "$root"; done
# Binaries are stripped; their debug information is in the -dbgsym package,
# under their build id.
for file in usr/bin/compass-demo "$libdir/libXALHost.so.$upstream" "$libdir/libLUMOrvexBubble.so.$upstream" \
    "$libdir/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.$upstream"; do
  if readelf -S "$root/$file" | grep -qE '\.(debug_info|symtab)\b'; then fail "$file is not stripped"; fi
  id=$(readelf -n "$root/$file" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && [ -f "$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
    fail "$file: no debug symbols for build id '$id'"
done
# The demo and the plug-in take the unpacked libraries, not any the machine has.
# The packaged plug-in shows exactly the nine exports of its version script.
plugin_file=$root/$libdir/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.$upstream
nm -D --defined-only --format=posix "$plugin_file" | awk '{print $1}' | c++filt | sort >"$work/exports"
sed -n '/global:/,/local:/p' "$source_dir/registration/LUMOrvexCompass.map" |
  grep -E '^\s*("[^"]+"|[A-Za-z_][A-Za-z0-9_]*);' | sed -E 's/^\s*"?([^";]+)"?;.*/\1/' | sort >"$work/nine"
[ "$(wc -l <"$work/nine")" -eq 9 ] || fail "registration/LUMOrvexCompass.map does not name nine exports"
if ! diff "$work/nine" "$work/exports" >"$work/exports.diff"; then
  fail "the packaged plug-in's exports are not the nine of its version script:"
  cat "$work/exports.diff"
fi
loaded=$(ldd "$root/usr/bin/compass-demo" | sed -n 's/.*libXALHost\.so\.0\.1 => \([^ ]*\) .*/\1/p')
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$root/$libdir/libXALHost.so.0.1")" ] ||
  fail "the unpacked demo does not take the unpacked libXALHost: '$loaded'"
demo_out=$("$root/usr/bin/compass-demo" --now 1717243200 2>"$work/demo.err") ||
  fail "the unpacked demo failed: $(cat "$work/demo.err")"
if [ "$demo_out" != "$(cat "$source_dir/tests/demo/inputs/tour.golden")" ]; then
  fail "the unpacked demo's tour differs from tests/demo/inputs/tour.golden"
  diff <(echo "$demo_out") "$source_dir/tests/demo/inputs/tour.golden" | head -20
else
  echo "the unpacked demo's tour matches the golden output"
fi
"$root/usr/bin/compass-demo" --language fr --activate 2:Version --summary >"$work/demo-fr" 2>&1 ||
  fail "the unpacked demo in French failed: $(cat "$work/demo-fr")"
zcat "$root/usr/share/man/man1/compass-demo.1.gz" | grep -q '^\.TH COMPASS-DEMO 1' ||
  fail "the manual page is not a manual page of section 1"

catalogs=$root/usr/share/LUMOrvexCompass/catalogs
echo "== the consumer built with find_package against the unpacked packages"
cmake -S "$source_dir/tests/buildsystem/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_CXX_COMPILER="$cxx" >"$work/consumer.log" 2>&1 &&
  cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "the consumer does not build against the unpacked packages"; }
[ -x "$work/consumer/compass-consumer" ] && check_run find_package "$work/consumer/compass-consumer"

echo "== the consumer built with pkg-config against the unpacked packages"
export PKG_CONFIG_PATH=$root/$libdir/pkgconfig
plugin=$(pkg-config --variable=plugin LUMOrvexCompass)
[ "$(realpath -ms "$plugin")" = "$root/$libdir/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.0.1" ] ||
  fail "pkg-config names the plug-in $plugin"
# shellcheck disable=SC2046
if "$cxx" -o "$work/pc-consumer" "$source_dir/tests/buildsystem/consumer/main.cpp" \
    $(pkg-config --cflags --libs LUMOrvexCompass) -DCOMPASS_PLUGIN="\"$plugin\"" \
    -Wl,-rpath,"$(pkg-config --variable=libdir LUMOrvexCompass)" 2>"$work/pc.log"; then
  check_run pkg-config "$work/pc-consumer"
else
  cat "$work/pc.log"
  fail "the consumer does not build with pkg-config against the unpacked packages"
fi

echo "== apt-get install --simulate"
if (cd "$work/debs" && apt-get install --simulate -q -o Debug::NoLocking=1 \
    $(for p in "${debs[@]}"; do echo "./$(basename "$p")"; done)) >"$work/apt" 2>&1; then
  for p in $packages; do
    grep -qE "^Inst $p " "$work/apt" || fail "apt-get would not install $p"
  done
  grep -E '^(Inst|Conf) ' "$work/apt" | grep -c '^Inst' | sed 's/^/packages apt-get would install: /'
else
  cat "$work/apt"
  fail "apt-get cannot resolve the packages' dependencies"
fi

installed_after=$(dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | sort)
if [ "$installed_before" != "$installed_after" ]; then
  fail "the machine's package set changed during the check"
  diff <(echo "$installed_before") <(echo "$installed_after") | head
else
  echo "the machine's package set is as it was"
fi

finish "the Debian packages are lintian clean and work unpacked"
