#!/bin/sh
# Pictures of the main window after a save, the result window and its preview for the
# documentation, taken under Xvfb, and of a converted document in headless Chromium.
# Usage: docs/take-screenshots.sh <build folder>
set -eu
build=${1:?usage: $0 <build folder>}
docs=$(cd "$(dirname "$0")" && pwd)
program="$build/bin/Convert"
[ -x "$program" ] || { echo "$program not found; build first" >&2; exit 1; }

# A home and settings folder of its own, so the pictures show a first start, the saved sample
# lands there and the user's files and settings stay as they are.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  CODETINT_SCREENSHOT_DIR="$docs" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
echo "Wrote $docs/main-window.png, $docs/result-window.png and $docs/preview.png"
CHROMIUM=${CHROMIUM:-$(command -v chromium || command -v chromium-browser)} node "$docs/take-document-screenshot.mjs" "$build/bin"
