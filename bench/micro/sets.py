# Set union and membership over 10^5 integers: two sets built element by
# element, their union, then membership tests of 10^6 values.
def main():
    n = 100000
    s, t = set(), set()
    for i in range(1, n + 1):
        s.add((i * 7919) % 1000003)
    for i in range(1, n + 1):
        t.add((i * 9973) % 1000003)
    u = s | t
    c = 0
    for k in range(10):
        for i in range(1, n + 1):
            if (i * 31) % 1000003 in u:
                c += 1
    print(str(len(u)) + " " + str(c))


main()
