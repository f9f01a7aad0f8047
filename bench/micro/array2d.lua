-- Nested loops reading and writing a 2-D array of reals (500 x 500, 20 sweeps).
local N = 500
local A = {}
for i = 1, N do
  local row = {}
  for j = 1, N do row[j] = i + j / 1000 end
  A[i] = row
end
for k = 1, 20 do
  for i = 2, N do
    for j = 2, N do
      A[i][j] = A[i - 1][j] * 0.5 + A[i][j - 1] * 0.25 + k
    end
  end
end
local t = 0
for i = 1, N do for j = 1, N do t = t + A[i][j] end end
print(string.format("%.3f", t))
