a = [0] * 5000
for i in range(0, 5000):
    a[i] = i * 7 % 5000
sum = 0
for k in range(1, 1501):
    for i in range(0, 5000):
        sum = sum + a[i]
print("sum=%d" % sum)
