n = 0
function add()
  n = n + 1
end
for i = 1, 6000000 do
  add()
end
print("n=" .. n)
