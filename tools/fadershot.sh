#!/usr/bin/env bash
# Builds tools/fadershot.cpp against an existing build directory and renders
# the fader in both themes: tools/fadershot.sh <build dir> <output dir>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
out="${2:-.}"
resources=$(find "$build" -path '*rorresources.dir*' -name 'qrc_*.o' | head -n1)
moc_free_flags=$(pkg-config --cflags --libs Qt5Widgets)
g++ -std=c++17 -fPIC -I"$root" -I"$build/rorcore_autogen/include" "$root/tools/fadershot.cpp" \
    ${resources:+"$resources"} "$build/librorcore.a" $moc_free_flags -o "$build/fadershot"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/fadershot" "$out"
