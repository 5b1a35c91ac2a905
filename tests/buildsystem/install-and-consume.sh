#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree
# elsewhere, and uses it as a host build would: the layout and sonames, a
# consumer project built with find_package and one built with pkg-config,
# each run (installed plug-in loaded through the installed reference host,
# a bubble filled, a legend entry activated, the groups checked), the package
# version check, and the installed demo, all without the source tree's
# catalogs or sample.
#   install-and-consume.sh BUILD_DIR SOURCE_DIR CXX SANITIZE(ON|OFF)
set -euo pipefail

build=$1
source=$2
cxx=$3
sanitize=$4

# shellcheck source=tests/buildsystem/checks.sh
source "$(dirname "$0")/checks.sh"

flags=()
if [ "$sanitize" = ON ]; then
  # Our libraries are instrumented; a program that loads them must be too.
  flags=(-fsanitize=address,undefined -fno-omit-frame-pointer)
fi

# Nothing of the caller's settings may point the host at other catalogs.
unset XAL_CATALOG_PATH XAL_LANGUAGE LUM_SHOWN_OBJECT_LIMIT XAL_MAX_SELECTION_MOVE \
  XAL_CATALOG_MAX_FILE_BYTES XAL_CATALOG_MAX_LINE_BYTES

cmake --install "$build" --prefix "$work/first" >"$work/install.log"
# The installed tree does not depend on where it was installed.
mv "$work/first" "$work/prefix"
prefix=$work/prefix

echo "== the installed tree"
(cd "$prefix" && find . | LC_ALL=C sort)

echo "== layout and sonames"
# While the major version is 0 the sonames carry major and minor.
for lib in lib/libXALHost lib/libLUMOrvexBubble lib/LUMOrvexCompass/plugins/libLUMOrvexCompass; do
  real=$prefix/$lib.so.0.1.0
  [ -f "$real" ] && [ ! -L "$real" ] || fail "$lib.so.0.1.0 is not a file"
  [ "$(readlink "$prefix/$lib.so.0.1")" = "$(basename "$real")" ] || fail "$lib.so.0.1 does not link to $lib.so.0.1.0"
  soname=$(readelf -d "$real" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = "$(basename "$lib").so.0.1" ] || fail "$lib: soname '$soname'"
  runpath=$(readelf -d "$real" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
  case $runpath in '$ORIGIN'*) ;; *) fail "$lib: run path '$runpath' is not relative to the library" ;; esac
done
for lib in libXALHost libLUMOrvexBubble; do
  [ "$(readlink "$prefix/lib/$lib.so")" = "$lib.so.0.1" ] || fail "lib/$lib.so does not link to $lib.so.0.1"
done
[ ! -e "$prefix/lib/LUMOrvexCompass/plugins/libLUMOrvexCompass.so" ] || fail "the plug-in has a link name"
[ ! -e "$prefix/lib/libLUMOrvexCompass.so.0.1" ] || fail "the plug-in is among the libraries"
[ "$(realpath -ms "$(pkg-config --variable=plugin "$prefix/lib/pkgconfig/LUMOrvexCompass.pc")")" = \
  "$prefix/lib/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.0.1" ] ||
  fail "the pkg-config file names another plug-in file"
for file in include/LUMOrvexCompass/Version.h \
    include/LUMOrvexCompass/host/XALVar.h include/LUMOrvexCompass/host/XALPLMCompass.h \
    include/LUMOrvexCompass/compass/XALILUMBubbleCompass.h \
    include/LUMOrvexCompass/reference/host/XALHostControl.h \
    include/LUMOrvexCompass/reference/bubble/LUMBubbleReference.h \
    share/LUMOrvexCompass/catalogs/en/XALLUMBubbleCompassLegendBubble.msg \
    share/LUMOrvexCompass/catalogs/fr/XALOrvexSearchCompassLegendBubble.msg \
    share/LUMOrvexCompass/data/sample.json bin/compass-demo \
    lib/cmake/LUMOrvexCompass/LUMOrvexCompassConfig.cmake \
    lib/cmake/LUMOrvexCompass/LUMOrvexCompassConfigVersion.cmake \
    lib/pkgconfig/LUMOrvexCompass.pc \
    share/doc/LUMOrvexCompass/LICENSE share/doc/LUMOrvexCompass/CHANGELOG.md; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# The product's own sources and the reference platform's internals stay out.
for absent in include/LUMOrvexCompass/legend include/LUMOrvexCompass/reference/host/HostSettings.h; do
  [ ! -e "$prefix/$absent" ] || fail "$absent is installed"
done
# The package carries none of our build's flags nor a path of the build.
if grep -nE -- '-W(all|error|extra)|fsanitize|fuzzer' "$prefix"/lib/cmake/LUMOrvexCompass/*.cmake \
    "$prefix/lib/pkgconfig/LUMOrvexCompass.pc"; then
  fail "the installed package carries build flags"
fi
if grep -rlF -e "$build" -e "$source" "$prefix/lib/cmake" "$prefix/lib/pkgconfig"; then
  fail "the installed package names the build or source tree"
fi

# shellcheck source=tests/buildsystem/consumer-run.sh
source "$(dirname "$0")/consumer-run.sh"
catalogs=$prefix/share/LUMOrvexCompass/catalogs

echo "== a consumer built with find_package"
cmake -S "$source/tests/buildsystem/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="${flags[*]}" >"$work/consumer.log" 2>&1 \
  || { cat "$work/consumer.log"; fail "the consumer does not configure"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 \
  || { cat "$work/consumer.log"; fail "the consumer does not build"; }
[ -x "$work/consumer/compass-consumer" ] && check_run find_package "$work/consumer/compass-consumer"

echo "== a consumer built with pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
plugin=$(pkg-config --variable=plugin LUMOrvexCompass)
# shellcheck disable=SC2046
if "$cxx" "${flags[@]}" -o "$work/pc-consumer" "$source/tests/buildsystem/consumer/main.cpp" \
    $(pkg-config --cflags --libs LUMOrvexCompass) -DCOMPASS_PLUGIN="\"$plugin\"" \
    -Wl,-rpath,"$(pkg-config --variable=libdir LUMOrvexCompass)" 2>"$work/pc.log"; then
  check_run pkg-config "$work/pc-consumer"
else
  cat "$work/pc.log"
  fail "the consumer does not build with pkg-config"
fi

echo "== version compatibility"
mkdir -p "$work/version"
cat >"$work/version/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(VersionProbe LANGUAGES NONE)
find_package(LUMOrvexCompass ${WANTED} CONFIG REQUIRED)
CMAKE
for case in 0.1:found 0.1.0:found 0.2:refused 1.0:refused 0.0:refused; do
  wanted=${case%%:*}
  expected=${case#*:}
  rm -rf "$work/version/build"
  if cmake -S "$work/version" -B "$work/version/build" -DWANTED="$wanted" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/version.log" 2>&1; then
    got=found
  else
    got=refused
  fi
  if [ "$got" != "$expected" ]; then
    fail "find_package(LUMOrvexCompass $wanted): $got, wanted $expected"
    cat "$work/version.log"
  else
    echo "find_package(LUMOrvexCompass $wanted): $got"
  fi
done

echo "== the installed demo"
demo_out=$("$prefix/bin/compass-demo" --now 1717243200 2>"$work/demo.err") || fail "the installed demo failed: $(cat "$work/demo.err")"
if [ "$demo_out" != "$(cat "$source/tests/demo/inputs/tour.golden")" ]; then
  fail "the installed demo's tour differs from tests/demo/inputs/tour.golden"
  diff <(echo "$demo_out") "$source/tests/demo/inputs/tour.golden" | head -20
else
  echo "the installed demo's tour matches the golden output"
fi
# The catalog folder in use shows in the demo's refusal of a language it lacks:
# the installed one by default, XAL_CATALOG_PATH's when it is set.
mkdir -p "$work/other-catalogs/en"
for case in "default|$prefix/share/LUMOrvexCompass/catalogs" "XAL_CATALOG_PATH|$work/other-catalogs"; do
  setting=${case%%|*}
  folder=${case#*|}
  env=()
  [ "$setting" = XAL_CATALOG_PATH ] && env=(XAL_CATALOG_PATH="$folder")
  status=0
  env "${env[@]}" "$prefix/bin/compass-demo" --language it >/dev/null 2>"$work/demo.err" || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF "$folder: no catalogs in language \"it\"" "$work/demo.err"; then
    fail "$setting: the demo does not use $folder (status $status): $(cat "$work/demo.err")"
  else
    echo "$setting: the demo reads the catalogs of $folder"
  fi
done

finish "all install checks passed"
