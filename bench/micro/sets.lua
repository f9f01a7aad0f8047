-- Set union and membership over 10^5 integers: two sets built element by
-- element, their union, then membership tests of 10^6 values.
local N = 100000
local S, T = {}, {}
for i = 1, N do S[(i * 7919) % 1000003] = true end
for i = 1, N do T[(i * 9973) % 1000003] = true end
local U, size = {}, 0
for k in pairs(S) do U[k] = true; size = size + 1 end
for k in pairs(T) do if not U[k] then U[k] = true; size = size + 1 end end
local c = 0
for k = 1, 10 do
  for i = 1, N do if U[(i * 31) % 1000003] then c = c + 1 end end
end
print(size .. " " .. c)
