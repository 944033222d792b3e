a = {}
for i = 0, 4999 do
  a[i] = i * 7 % 5000
end
sum = 0
for k = 1, 1500 do
  for i = 0, 4999 do
    sum = sum + a[i]
  end
end
print("sum=" .. sum)
