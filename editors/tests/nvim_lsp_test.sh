#!/bin/bash
# The Neovim set-up of editors/README.md, as a user follows it: the Vim files
# copied into ~/.config/nvim and that page's Lua snippet as init.lua. Neovim
# opens a script saved as UTF-8 and must start qlumen-lsp, attach it, show its
# diagnostic and keep the buffer's CP932 / CR LF form.
# Usage: bash nvim_lsp_test.sh SOURCE_DIR QLUMEN_LSP
set -euo pipefail
src=$1 lsp=$2
if ! command -v nvim >/dev/null; then
  echo "skipped: nvim is not installed (scripts/setup --test installs it)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state \
  XDG_CACHE_HOME=$tmp/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME/nvim" "$tmp/bin"
cp -r "$src"/editors/vim/* "$XDG_CONFIG_HOME/nvim/"
# The first Lua block of editors/README.md, as it stands.
awk '/^```lua$/ { on = 1; next } on && /^```$/ { exit } on' \
  "$src/editors/README.md" > "$XDG_CONFIG_HOME/nvim/init.lua"
[ -s "$XDG_CONFIG_HOME/nvim/init.lua" ] || { echo "FAIL: no Lua snippet in editors/README.md"; exit 1; }
# qlumen-lsp by name on the path, as an installed one is.
ln -s "$(realpath "$lsp")" "$tmp/bin/qlumen-lsp"
export PATH=$tmp/bin:$PATH

mkdir "$tmp/game"
printf '$a=1\n/msg "あいう"\n' > "$tmp/game/game.qsf"
echo "$(nvim --version | head -1)"
cd "$tmp/game"
status=0
nvim --headless -i NONE -c "luafile $src/editors/tests/nvim_lsp_check.lua" game.qsf > "$tmp/out.txt" 2>&1 || status=$?
cat "$tmp/out.txt"
[ "$status" = 0 ] || { echo "FAIL: nvim exited $status"; exit 1; }
grep -q "^qlumen-lsp in nvim: ok" "$tmp/out.txt" || { echo "FAIL: the check did not finish"; exit 1; }
