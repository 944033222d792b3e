s = 0
for i in range(1, 3000001):
    s = ((s + i) * 2) % 7
    if s > 3:
        s = s - 1
print("s=%d" % s)
