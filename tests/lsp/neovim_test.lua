-- tplex lsp in Neovim, headless: a document with a failure shows its
-- diagnostic, an edit that fixes it clears it, and (once the server has
-- them) a jump to a #define and a hover show the name. Waits on what the
-- server sends; a wait that runs out fails.
--   TPLEX=... nvim --headless --clean -c "luafile neovim_test.lua"
local tplex, dir = os.getenv('TPLEX'), os.getenv('TPLEX_SCRATCH')
local failed = false
local function check(ok, what)
  io.stderr:write((ok and 'ok: ' or 'FAILED: ') .. what .. '\n')
  failed = failed or not ok
end
local function wait_for(what, condition)
  check(vim.wait(60000, condition, 10), what)
end

-- A Lua error fails the test too (rather than leave Neovim waiting).
local ok, err = xpcall(function()
  pcall(vim.lsp.set_log_level, vim.log.levels.OFF or 'ERROR')
  local file = dir .. '/main.tpl'
  vim.fn.writefile({ '#define LIMIT 42', 'STATE s; LIMIT @' }, file)
  vim.cmd('edit ' .. file)
  local config = { name = 'tplex', cmd = { tplex, 'lsp' }, root_dir = dir }
  local client_id
  if vim.lsp.start then  -- Neovim 0.8 and later
    client_id = vim.lsp.start(config)
  else
    client_id = vim.lsp.start_client(config)
    vim.lsp.buf_attach_client(0, client_id)
  end

  wait_for('the diagnostic of the failure', function() return #vim.diagnostic.get(0) == 1 end)
  local d = vim.diagnostic.get(0)[1] or {}
  check(d.lnum == 1 and d.col == 15 and d.source == 'tplex', 'at line 2, column 16: ' .. (d.message or 'none'))
  vim.api.nvim_buf_set_text(0, 1, 15, 1, 16, { '' })
  wait_for('the diagnostic gone after the fix', function() return #vim.diagnostic.get(0) == 0 end)

  local client = vim.lsp.get_client_by_id(client_id)
  local caps = client and client.server_capabilities or {}
  if not caps.definitionProvider or not caps.hoverProvider then
    io.stderr:write('skipped: no definition provider\n')
  else
    local params = { textDocument = { uri = vim.uri_from_fname(file) }, position = { line = 1, character = 10 } }
    local got = vim.lsp.buf_request_sync(0, 'textDocument/definition', params, 60000) or {}
    local found = (got[client_id] or {}).result
    found = found and (found[1] or found)
    local range = found and (found.range or found.targetRange)
    check(range ~= nil and range.start.line == 0, 'the definition is the #define on line 1')
    got = vim.lsp.buf_request_sync(0, 'textDocument/hover', params, 60000) or {}
    local hover = (got[client_id] or {}).result
    check(hover ~= nil and vim.inspect(hover.contents):find('42') ~= nil, 'the hover shows the body 42')
  end
  vim.lsp.stop_client(client_id)
end, debug.traceback)
check(ok, err or 'the script ran')
vim.cmd(failed and 'cquit 1' or 'qall!')
