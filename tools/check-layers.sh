#!/usr/bin/env bash
# Checks the include layers: a folder includes our headers only from its own
# layer and those below it, and the core (protocol, dsp, params, device)
# includes no QtGui or QtWidgets header and no generated form, nor does the
# server's client (client/). Also checks
# that only DeviceSession makes a HIDThread (its own test and the transport
# test over it excepted). Prints every breach; exits non-zero if there is one.
#
#   tools/check-layers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# Bottom up; each may include itself and those before it.
layers=(protocol dsp params device client widgets editors app)
core=(protocol dsp params device)
status=0

for ((i = 0; i < ${#layers[@]}; ++i)); do
    layer=${layers[$i]}
    above=("${layers[@]:$((i + 1))}" emulator tools tests bench)
    pattern="^#include \"($(IFS='|'; echo "${above[*]}"))/"
    while IFS= read -r hit; do
        echo "layer breach: $hit"
        status=1
    done < <(grep -rnE "$pattern" "$layer" --include='*.h' --include='*.cpp' \
                 | grep -v '^app/demomain\.cpp:.*"emulator/' || true)
done
# (The demo's main attaches the virtual processor: that is what the demo is.)

gui='^#include <(Qt(Gui|Widgets)/|Q(Application|GuiApplication|Widget|Dialog|Label|PushButton|Painter|Pixmap|Image|Icon|Font|Color|Screen|Window)\b)|^#include "ui_'
for layer in "${core[@]}" client; do
    while IFS= read -r hit; do
        echo "widget header in the core: $hit"
        status=1
    done < <(grep -rnE "$gui" "$layer" --include='*.h' --include='*.cpp' || true)
done

# Who makes a HIDThread.
while IFS= read -r hit; do
    echo "HIDThread made outside DeviceSession: $hit"
    status=1
done < <(grep -rnE '(new HIDThread\b|make_unique<HIDThread>|^\s*HIDThread [a-z_]+[;(])' \
             protocol dsp params device client widgets editors app emulator tools tests bench \
             --include='*.h' --include='*.cpp' \
             | grep -vE '^(device/devicesession\.cpp|tests/integration/tst_hidthread\.cpp|tests/integration/tst_pluginwrite\.cpp):' \
             || true)

if ((status == 0)); then
    echo "include layers: fine"
fi
exit $status
