-- Run by nvim_lsp_test.sh inside Neovim, on the UTF-8 script it opened:
-- waits for qlumen-lsp to attach and publish, polling, and checks what the
-- user sees. Quits with status 1 and a message at the first failure.
local function fail(message)
  io.stderr:write("FAIL: " .. message .. "\n")
  vim.cmd("cquit 1")
end

local function clients(buf)
  if vim.lsp.get_clients then
    return vim.lsp.get_clients({ bufnr = buf })
  end
  return vim.lsp.buf_get_clients(buf)
end

-- A bound for a failing run; a passing one goes on as soon as it may.
local bound = 60000
local buf = vim.api.nvim_get_current_buf()
if vim.bo[buf].filetype ~= "qlumen" then
  fail("the file type is '" .. vim.bo[buf].filetype .. "', not qlumen")
end
if not vim.wait(bound, function() return #vim.tbl_values(clients(buf)) > 0 end, 10) then
  fail("qlumen-lsp did not attach to the buffer")
end
if not vim.wait(bound, function() return #vim.diagnostic.get(buf) > 0 end, 10) then
  fail("no diagnostic arrived")
end
local messages = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  table.insert(messages, (d.lnum + 1) .. ": " .. d.message)
end
local all = table.concat(messages, "\n")
if not all:find("looks like UTF-8", 1, true) then
  fail("no UTF-8 diagnostic among:\n" .. all)
end
-- The text reads as written, and is written back as Shift-JIS with CR LF.
local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
if lines[2] ~= '/msg "あいう"' then
  fail("the buffer shows " .. vim.inspect(lines))
end
if vim.bo[buf].fileencoding ~= "cp932" or vim.bo[buf].fileformat ~= "dos" then
  fail("the buffer would be written as " .. vim.bo[buf].fileencoding .. "/" .. vim.bo[buf].fileformat)
end
io.stdout:write("qlumen-lsp in nvim: ok\n" .. all .. "\n")
vim.cmd("qall!")
