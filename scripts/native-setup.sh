#!/usr/bin/env bash
# Prepares a Debian 12 machine for the native build: packages (and any more
# given as arguments), Debian's TinyXML source package unpacked into
# .cache/tinyxml/source, and the tr_TR.UTF-8 locale the tests set. Each step
# is skipped when already done.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)

"$root/scripts/setup.sh" "${NATIVE_PACKAGES[@]}" "$@"
fetch_tinyxml_source
# Turkish folds 'I' to a dotless i: the module's reading must not follow it.
ensure_locale tr_TR.UTF-8
