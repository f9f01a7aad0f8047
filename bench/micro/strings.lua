-- String building and formatting: every iteration joins texts and formatted
-- numbers into a new string; only the last KEEP strings stay referenced.
local a1 = (arg or {})[1] -- the micro-benchmark Lua command sets no arguments
local N = tonumber(a1 and a1:match("^N=(%d+)$") or a1) or 1000000
local KEEP = 100
local ring = {}
local total = 0
for i = 1, N do
  local s = "item " .. i .. ": " .. string.format("%10.2f", i * 0.25) .. " / " ..
            string.format("%4d", i % 97)
  ring[i % KEEP] = s
  total = total + #s
end
print("total=" .. total .. " last=" .. ring[N % KEEP])
