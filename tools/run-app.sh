#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the tool. With the processor
# attached (USB 0483:5750) it starts the real program; otherwise the demo,
# which runs the same application against the virtual processor.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
build="${BUILD_DIR:-$root/build}"
program="$build/ror-adad-demo"
if grep -qsi '^HID_ID=.*0*483:0*5750' /sys/class/hidraw/*/device/uevent; then
  program="$build/ror-adad"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No screen attached: run it on a virtual one so it still starts.
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$program" "$@"
fi
exec "$program" "$@"
