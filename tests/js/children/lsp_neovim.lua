-- Drives `tessaly lsp --stdio` from a headless Neovim (0.7 API: vim.lsp.start_client), as a user's
-- configuration would: `nvim --headless -u NONE -i NONE -n -c 'luafile lsp_neovim.lua'` with
-- LSP_NEOVIM_CONFIG naming a JSON file that gives the commands, paths and texts. Every answer is written
-- as JSON to the config's `out` file; Neovim then quits (exit code 0 when the steps ran, 1 when one
-- raised an error, which is written to the file as `error`).
local config = vim.fn.json_decode(table.concat(vim.fn.readfile(os.getenv('LSP_NEOVIM_CONFIG')), '\n'))
local results = { logs = {}, diagnostics = {} }

local function wait_for(what, test)
  if not vim.wait(config.timeout_ms, test, 20) then error('no ' .. what .. ' within ' .. config.timeout_ms .. ' ms') end
end

local function logged(pattern)
  for _, message in ipairs(results.logs) do
    if string.find(message, pattern, 1, true) then return true end
  end
  return false
end

local function steps()
  local client_id = vim.lsp.start_client({
    name = 'tessaly',
    cmd = config.cmd,
    root_dir = config.root,
    handlers = {
      ['window/logMessage'] = function(_, params) table.insert(results.logs, params.message) end,
      ['textDocument/publishDiagnostics'] = function(_, params)
        local codes = {}
        for _, d in ipairs(params.diagnostics) do table.insert(codes, d.code) end
        results.diagnostics[params.uri] = codes
      end,
    },
  })
  if not client_id then error('the client did not start') end
  local client = vim.lsp.get_client_by_id(client_id)
  wait_for('initialized client', function() return client.initialized end)
  wait_for('index', function() return logged('index ready') end)

  vim.cmd('edit ' .. vim.fn.fnameescape(config.page))
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client_id)
  local uri = vim.uri_from_bufnr(buffer)
  local function ask(method, params)
    local answer, err = client.request_sync(method, params, config.timeout_ms, buffer)
    if not answer then error(method .. ': ' .. tostring(err)) end
    if answer.err then error(method .. ': ' .. vim.inspect(answer.err)) end
    return answer.result
  end
  local at = function(document, line, character)
    return { textDocument = { uri = document }, position = { line = line, character = character } }
  end

  results.completion = ask('textDocument/completion', at(uri, config.complete.line, config.complete.character))
  results.definition = ask('textDocument/definition', at(uri, config.define.line, config.define.character))
  results.hover = ask('textDocument/hover', at(uri, config.define.line, config.define.character))

  -- A folder added and removed as this version sends it: an empty entry in the other list.
  local second_uri = vim.uri_from_fname(config.second_page)
  vim.lsp.buf.add_workspace_folder(config.second)
  wait_for('second folder', function() return logged(config.second .. ': 1 projects') end)
  results.second_definition = ask('textDocument/definition', at(second_uri, config.define.line, config.define.character))
  vim.lsp.buf.remove_workspace_folder(config.second)
  wait_for('second folder removed', function()
    return ask('textDocument/definition', at(second_uri, config.define.line, config.define.character)) == nil
  end)

  -- This version asks for no file watching: the server watches the folder and sees a file changed.
  wait_for('watcher', function() return logged('watching ' .. config.root .. ' for changes') end)
  vim.fn.writefile(vim.split(config.renamed_strings, '\n'), config.strings)
  local function unknown_reference()
    for _, code in ipairs(results.diagnostics[uri] or {}) do
      if code == 'unknown-reference' then return true end
    end
    return false
  end
  wait_for('diagnostics after the change on disk', unknown_reference)
  results.completion_after = ask('textDocument/completion', at(uri, config.complete.line, config.complete.character))

  -- A quick fix for the reference that now names nothing: the entry created in the base file, applied
  -- as this version applies workspace edits (to buffers), then written to disk.
  local here = { line = config.define.line, character = config.define.character }
  local actions = ask('textDocument/codeAction', { textDocument = { uri = uri }, range = { start = here, ['end'] = here }, context = { diagnostics = {} } })
  results.actions = {}
  local chosen = nil
  for _, action in ipairs(actions or {}) do
    table.insert(results.actions, action.title)
    if action.kind == 'quickfix' and not chosen then chosen = action end
  end
  if not chosen then error('no quick fix for the unknown reference') end
  vim.lsp.util.apply_workspace_edit(chosen.edit, client.offset_encoding)
  vim.cmd('silent wall')
  wait_for('diagnostics after the quick fix', function() return not unknown_reference() end)

  -- A rename from the reference in the page: the page and the base file edited, then written.
  results.prepared = ask('textDocument/prepareRename', at(uri, here.line, here.character))
  local edit = ask('textDocument/rename', { textDocument = { uri = uri }, position = here, newName = config.new_name })
  vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding)
  vim.cmd('silent wall')

  vim.lsp.stop_client(client_id)
  wait_for('client stopped', function() return vim.lsp.client_is_stopped(client_id) end)
end

local ok, err = pcall(steps)
if not ok then results.error = tostring(err) end
vim.fn.writefile({ vim.fn.json_encode(results) }, config.out)
vim.cmd(ok and 'qa!' or 'cq!')
