-- tplex lsp in a headless Neovim: a failure's diagnostic shows, the edit that
-- fixes it clears it, and (where the server offers them) a jump to a #define
-- and a hover work. Waits on what the server sends; a wait that runs out fails.
--   TPLEX=... TPLEX_SCRATCH=DIR nvim --headless --clean -c "luafile neovim_test.lua"
local failed = false
local function check(ok, what)
  io.stderr:write((ok and 'ok: ' or 'FAILED: ') .. what .. '\n')
  failed = failed or not ok
end
local ok, err = xpcall(function()  -- a Lua error fails too, rather than leave Neovim waiting
  pcall(vim.lsp.set_log_level, vim.log.levels.OFF or 'ERROR')
  local file = os.getenv('TPLEX_SCRATCH') .. '/main.tpl'
  vim.fn.writefile({ '#define LIMIT 42', 'STATE s; LIMIT @' }, file)
  vim.cmd('edit ' .. file)
  local config = { name = 'tplex', cmd = { os.getenv('TPLEX'), 'lsp' }, root_dir = vim.fn.fnamemodify(file, ':h') }
  local id = vim.lsp.start and vim.lsp.start(config) or vim.lsp.start_client(config)  -- 0.8, or 0.7
  if not vim.lsp.start then vim.lsp.buf_attach_client(0, id) end

  check(vim.wait(60000, function() return #vim.diagnostic.get(0) == 1 end, 10), 'a diagnostic')
  local d = vim.diagnostic.get(0)[1] or {}
  check(d.lnum == 1 and d.col == 15 and d.source == 'tplex', 'at line 2, column 16: ' .. (d.message or ''))
  vim.api.nvim_buf_set_text(0, 1, 15, 1, 16, { '' })
  check(vim.wait(60000, function() return #vim.diagnostic.get(0) == 0 end, 10), 'gone after the fix')

  local caps = vim.lsp.get_client_by_id(id).server_capabilities or {}
  if not caps.definitionProvider or not caps.hoverProvider then
    io.stderr:write('skipped: no definition provider\n')
    return
  end
  local at = { textDocument = { uri = vim.uri_from_fname(file) }, position = { line = 1, character = 10 } }
  local found = ((vim.lsp.buf_request_sync(0, 'textDocument/definition', at, 60000) or {})[id] or {}).result
  local range = found and ((found[1] or found).range or (found[1] or found).targetRange)
  check(range ~= nil and range.start.line == 0, 'the definition is the #define on line 1')
  local hover = ((vim.lsp.buf_request_sync(0, 'textDocument/hover', at, 60000) or {})[id] or {}).result
  check(hover ~= nil and vim.inspect(hover.contents):find('42') ~= nil, 'the hover shows the body 42')
  vim.lsp.stop_client(id)
end, debug.traceback)
check(ok, ok and 'the script ran' or tostring(err))
vim.cmd(failed and 'cquit 1' or 'qall!')
