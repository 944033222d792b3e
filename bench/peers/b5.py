n = 0
def add():
    global n
    n = n + 1
for i in range(1, 6000001):
    add()
print("n=%d" % n)
