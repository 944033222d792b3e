t, n, m, p, u = nil, nil, nil, nil, nil
for i = 1, 300000 do
  t = "abc" .. i
  n = #t
  m = string.sub(t, 2, 4)
  p = string.find(t, "c", 1, true) or 0
  u = string.upper(t)
end
print('t="' .. t .. '"')
print("n=" .. n)
print('m="' .. m .. '"')
print("p=" .. p)
print('u="' .. u .. '"')
