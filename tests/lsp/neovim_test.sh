#!/usr/bin/env bash
# Runs neovim_test.lua in a headless Neovim whose home, configuration, state
# and cache are a scratch folder, so nothing outside it is touched.
#   tests/lsp/neovim_test.sh TPLEX
set -euo pipefail
command -v nvim >/dev/null || { echo "neovim_test: skipped: nvim is not installed (tests/run.sh installs neovim)"; exit 0; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
    XDG_STATE_HOME=$scratch/state XDG_CACHE_HOME=$scratch/cache TPLEX=$1 TPLEX_SCRATCH=$scratch
nvim --headless --clean -i NONE -c "luafile $(dirname "$0")/neovim_test.lua" </dev/null
