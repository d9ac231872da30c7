#!/usr/bin/env bash
# Fails when a logic library links Qt Widgets or a window (_ui) library, or when its archive
# uses a symbol of the Qt Widgets library.
#
#   scripts/check-layers.sh [MANIFEST]     (MANIFEST: the build's tesvar_layers.txt; by default
#                                           $TESVAR_BUILD_DIR/tesvar_layers.txt or build/)
#
# The manifest is written by CMake (cmake/TesvarLayers.cmake): the Qt Widgets library file, and
# per library its kind (logic or ui), its archive and the targets its link closure reaches. The
# link closure catches a logic library that links Qt6::Widgets, even without using it; the
# archive's undefined symbols catch widget code that reaches the widget headers some other way
# (they share an include root with Qt Core) and leaves the link to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
manifest=${1:-${TESVAR_BUILD_DIR:-$root/build}/tesvar_layers.txt}
[[ -f $manifest ]] || { echo "check-layers: no manifest $manifest (configure the build first)" >&2; exit 2; }

widgets=$(awk -F'\t' '$1 == "widgets" { print $2 }' "$manifest")
[[ -f $widgets ]] || { echo "check-layers: the Qt Widgets library '$widgets' is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The versioned names of the shared library ("_ZN7QWidget4showEv@@Qt_6") without the version.
nm -D --defined-only --format=posix "$widgets" | awk '{ sub(/@.*/, "", $1); print $1 }' |
  sort -u >"$work/widgets"

faults=0
checked=0
while IFS=$'\t' read -r kind name archive closure; do
  [[ $kind == logic ]] || continue
  checked=$((checked + 1))
  IFS=';' read -r -a reached <<<"$closure"
  for target in "${reached[@]}"; do
    if [[ $target =~ ^Qt6?::Widgets$ || $target == *_ui ]]; then
      echo "check-layers: logic library $name links $target" >&2
      faults=$((faults + 1))
    fi
  done
  if [[ ! -f $archive ]]; then
    echo "check-layers: logic library $name: no archive $archive (build it first)" >&2
    faults=$((faults + 1))
    continue
  fi
  nm --undefined-only --format=posix "$archive" 2>/dev/null | awk '$2 == "U" { print $1 }' |
    sort -u >"$work/undefined"
  comm -12 "$work/undefined" "$work/widgets" >"$work/used"
  if [[ -s $work/used ]]; then
    echo "check-layers: logic library $name uses $(wc -l <"$work/used") symbol(s) of Qt Widgets," \
      "for example: $(head -3 "$work/used" | c++filt | paste -sd '|' | sed 's/|/, /g')" >&2
    faults=$((faults + 1))
  fi
done <"$manifest"

if ((checked == 0)); then
  echo "check-layers: the manifest names no logic library" >&2
  exit 2
fi
if ((faults > 0)); then
  echo "check-layers: $faults fault(s) in $checked logic libraries" >&2
  exit 1
fi
echo "check-layers: $checked logic libraries link and use no Qt Widgets"
