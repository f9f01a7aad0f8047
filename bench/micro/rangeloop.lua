-- A range loop of integer arithmetic with mod: 20 million passes.
local s = 0
for i = 1, 20000000 do s = (s + i) % 1000003 end
print(s)
