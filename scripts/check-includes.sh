#!/usr/bin/env bash
# Fails when a logic unit includes a window unit.
#
#   scripts/check-includes.sh [ROOT]      (ROOT: the tree holding src/; the repository by default)
#
# Window units: Form_*, Frm_*, F<Capital><small>* (FWaitWindow, FTemplates; not FTP_Unit),
# WaitWin_Unit, RequestForm_Unit, ConnectForm_Unit. The program bodies (src/app/main.cpp,
# src/app/client_main.cpp), the start-up owners (AdminModule, ClientModule) and the spine they
# share (AppSpine) build the windows and may include them. Every other unit under
# src/ is a logic unit (U..., P..., T... data modules, the platform layers): it reaches the user
# through the prompt entry point or an interface the program body registers, never a window.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
src="$root/src"
[[ -d $src ]] || { echo "check-includes: no src/ under $root" >&2; exit 2; }

is_window() { # $1: a file's base name without extension
  case $1 in
  Form_* | Frm_* | WaitWin_Unit | RequestForm_Unit | ConnectForm_Unit) return 0 ;;
  esac
  [[ $1 =~ ^F[A-Z][a-z] ]]
}

is_program_body() { # $1: path relative to ROOT
  case $1 in
  src/app/main.cpp | src/app/client_main.cpp | */AdminModule.h | */AdminModule.cpp) return 0 ;;
  */AppSpine.h | */AppSpine.cpp | */ClientModule.h | */ClientModule.cpp) return 0 ;;
  esac
  return 1
}

faults=0
while IFS= read -r -d '' file; do
  rel=${file#"$root"/}
  base=${file##*/}
  unit=${base%.*}
  is_window "$unit" && continue
  is_program_body "$rel" && continue
  while IFS= read -r included; do
    inc_base=${included##*/}
    is_window "${inc_base%.*}" || continue
    echo "check-includes: logic unit $rel includes window unit $inc_base" >&2
    faults=$((faults + 1))
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if ((faults > 0)); then
  echo "check-includes: $faults include(s) of a window unit in logic units" >&2
  exit 1
fi
echo "check-includes: logic units include no window unit"
