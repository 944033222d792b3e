s = 0
for i = 1, 3000000 do
  s = ((s + i) * 2) % 7
  if s > 3 then
    s = s - 1
  end
end
print("s=" .. s)
