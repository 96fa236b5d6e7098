#!/usr/bin/env bash
# Builds the Debian package and checks it on this machine, which must be a
# fresh Debian where we are root (CI):
#   0. lintian (no errors), desktop-file-validate, appstreamcli validate;
#   1. apt-get install ./ror-adad_*.deb;
#   2. the demo command line dumps a preset document; the command line reaches
#      the demo server, and the server's user unit is valid;
#   3. the demo window appears on Xvfb;
#   4. apt-get purge leaves nothing behind.
#
#   tools/check-package.sh [build dir]
#
# A configured build directory (argument or $PACKAGE_BUILD_DIR) is reused, as
# CI does with the test build; otherwise build-package is configured without
# tests or benchmarks (RelWithDebInfo, as the test build, so ccache serves it;
# the package's programs are stripped either way).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${PACKAGE_BUILD_DIR:-$root/build-package}}"
package=ror-adad

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package.sh installs and removes a package: run it as root" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
  echo "$package is installed already; this check installs and purges it itself." >&2
  echo "Remove it first: apt-get purge $package" >&2
  exit 1
fi

started=$SECONDS
step() { echo "== [$((SECONDS - started)) s] $*"; }
fail() {
  echo "check-package: $*" >&2
  exit 1
}

scratch="$(mktemp -d)"
xvfb_pid=
demo_pid=
server_pid=
installed=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  # A failed check does not leave the package behind for the next run.
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" > /dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# Whatever the programs store goes here, never into root's real settings.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME"

step "building the package in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  if command -v ninja > /dev/null; then
    export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
  fi
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DROR_BUILD_TESTS=OFF -DROR_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB) > "$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  fail "cpack failed"
}
debs=("$build"/${package}_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one ${package}_*.deb in $build"
# Absolute: apt-get takes a relative path without ./ for a package name.
deb="$(realpath "${debs[0]}")"
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

step "static checks: lintian, desktop entries, AppStream metainfo"
# Warnings are listed, errors fail the check.
lintian --fail-on error --tag-display-limit 0 "$deb"
unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for entry in "$unpacked"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry"
done
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
for size in 48 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/ror-adad.png" |
    grep -q "PNG image data, $size x $size" || fail "no ${size} px icon"
done

# The file system outside /var, /tmp and the like, before and after; what the
# triggers of other packages regenerate (caches) is not ours.
snapshot() {
  find /etc /usr /opt -xdev 2>/dev/null |
    grep -Ev '/(mimeinfo|icon-theme)\.cache$|^/etc/ld\.so\.cache$' | sort
}
snapshot > "$scratch/files-before"
dpkg-query -W -f='${Package}\n' | sort > "$scratch/packages-before"

step "1. apt-get install ./$(basename "$deb")"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" \
  > "$scratch/install.log" 2>&1 || {
  cat "$scratch/install.log"
  fail "the package does not install"
}
dpkg-query -W -f='${Package} ${Version} ${Status}\n' "$package"
rule=/usr/lib/udev/rules.d/70-ror-adad.rules
grep -q 'ATTRS{idVendor}=="0483", ATTRS{idProduct}=="5750".*TAG+="uaccess"' "$rule" ||
  fail "$rule does not give the seat's user the device"
for program in ror-adad ror-adad-demo ror-adadctl ror-adadctl-demo ror-adadd ror-adadd-demo; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not in /usr/bin"
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)"
  [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version: $version"
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help | grep -q -- '--version' ||
    fail "$program --help does not list its options"
done
echo "every program answers --help and --version ($version)"
for page in ror-adadctl ror-adadd; do
  dpkg -L "$package" | grep -qx "/usr/share/man/man1/$page.1.gz" || fail "no man page for $page"
done
unit=/usr/lib/systemd/user/ror-adadd.service
[ -f "$unit" ] || fail "no systemd user unit $unit"

step "2. ror-adadctl-demo --demo --outputs 16 dump -"
ror-adadctl-demo --demo --outputs 16 dump - > "$scratch/preset.json"
# A preset document for 16 outputs: every input and output, the DAC
# settings, and an output's stored parameters with its filters.
jq -e 'type == "object"
       and has("Analog Input 12") and has("Digital Input 2") and has("DAC SABRE")
       and has("Analog Output 16") and (has("Analog Output 17") | not)
       and (."Analog Output 16" | has("Volume") and has("Mute") and has("Delay"))
       and (."Analog Output 1".PEQ | type == "object")
       and (."Analog Output 1".Xover | type == "object")' \
  "$scratch/preset.json" > /dev/null ||
  fail "the dump is not a 16-output preset document: $(head -c 300 "$scratch/preset.json")"
echo "preset document: $(jq 'keys | length' "$scratch/preset.json") top-level entries"
# The program without the virtual processor finds no device here.
set +e
ror-adadctl --outputs 16 versions > /dev/null 2>&1
status=$?
set -e
[ "$status" -eq 3 ] || fail "ror-adadctl without a device exits with $status, not 3"

step "2b. ror-adadctl through ror-adadd-demo"
ror-adadd-demo --demo --listen 127.0.0.1:0 > "$scratch/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  grep -q 'listening on' "$scratch/server.log" && break
  sleep 0.1
done
url="$(sed -n 's/^ror-adadd: listening on //p' "$scratch/server.log")"
[ -n "$url" ] || fail "ror-adadd-demo did not listen: $(cat "$scratch/server.log")"
# The system's ror-adadctl finds no device here: the answer comes from the server.
ror-adadctl --server "$url" versions > "$scratch/versions.txt" ||
  fail "ror-adadctl --server $url versions failed"
grep -q '^Firmware Version' "$scratch/versions.txt" ||
  fail "no versions through the server: $(cat "$scratch/versions.txt")"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
echo "ror-adadctl reached the server at $url"
if command -v systemd-analyze > /dev/null; then
  # No user manager runs here: a runtime directory of its own stands in.
  mkdir -m 700 "$scratch/runtime"
  XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze --user verify --man=no "$unit"
  echo "$unit verifies"
fi

step "3. ror-adad-demo on Xvfb"
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$(cat "$scratch/display")"
ror-adad-demo > "$scratch/demo.log" 2>&1 &
demo_pid=$!
# First the variant choice; the keyboard picks its first button, then the
# main window follows.
choice="$(timeout 30 xdotool search --sync --onlyvisible --name '^Variant choice$' | head -n1)" ||
  fail "the variant choice did not appear: $(cat "$scratch/demo.log")"
xdotool windowfocus --sync "$choice" key space
main="$(timeout 30 xdotool search --sync --onlyvisible --name '^ROR Adad$' | head -n1)" ||
  fail "the main window did not appear: $(cat "$scratch/demo.log")"
echo "window \"$(xdotool getwindowname "$main")\" $(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')"
kill -0 "$demo_pid" || fail "ror-adad-demo ended by itself"
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
demo_pid=
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
unset DISPLAY

step "4. apt-get purge $package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" > "$scratch/purge.log" 2>&1 || {
  cat "$scratch/purge.log"
  fail "the package does not purge"
}
installed=
# Whatever the install pulled in goes too, so the machine is as before.
dpkg-query -W -f='${Package}\n' | sort > "$scratch/packages-after"
pulled_in="$(comm -13 "$scratch/packages-before" "$scratch/packages-after")"
if [ -n "$pulled_in" ]; then
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get purge -y $pulled_in > /dev/null
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
  fail "$package is still known to dpkg"
fi
[ ! -e "$rule" ] || fail "$rule is left behind"
snapshot > "$scratch/files-after"
if ! diff "$scratch/files-before" "$scratch/files-after"; then
  fail "the file system differs after the purge (< before, > after)"
fi
echo "nothing left behind"
step "package check passed: $(basename "$deb")"
