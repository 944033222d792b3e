for i in range(1, 300001):
    t = "abc" + str(i)
    n = len(t)
    m = t[1:4]
    p = t.find("c") + 1
    u = t.upper()
print('t="%s"' % t)
print("n=%d" % n)
print('m="%s"' % m)
print("p=%d" % p)
print('u="%s"' % u)
