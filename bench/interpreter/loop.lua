-- The loop of loop.scr in Lua with a local variable; the count is the
-- first argument (default 1000000).
local n = tonumber(arg[1]) or 1000000
local i = 0
while i < n do
  i = i + 1
end
