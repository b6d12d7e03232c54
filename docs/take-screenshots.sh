#!/bin/sh
# Pictures of the main window and the result window for the documentation, taken under Xvfb, and
# of a converted document in headless Chromium.
# Usage: docs/take-screenshots.sh <build folder>
set -eu
build=${1:?usage: $0 <build folder>}
docs=$(cd "$(dirname "$0")" && pwd)
program="$build/bin/Convert"
[ -x "$program" ] || { echo "$program not found; build first" >&2; exit 1; }

# A settings folder of its own, so the pictures show a first start and the user's settings stay.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

XDG_CONFIG_HOME="$config" CODETINT_SCREENSHOT_DIR="$docs" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
echo "Wrote $docs/main-window.png and $docs/result-window.png"
CHROMIUM=${CHROMIUM:-$(command -v chromium || command -v chromium-browser)} node "$docs/take-document-screenshot.mjs" "$build/bin"
