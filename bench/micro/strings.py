# String building and formatting: every iteration joins texts and formatted
# numbers into a new string; only the last KEEP strings stay referenced.
import sys


def main():
    n = 1000000
    for a in sys.argv[1:]:
        if a.startswith("N="):
            n = int(a[2:])
    keep = 100
    ring = [None] * keep
    total = 0
    for i in range(1, n + 1):
        s = "item " + str(i) + ": " + "%10.2f" % (i * 0.25) + " / " + "%4d" % (i % 97)
        ring[i % keep] = s
        total += len(s)
    print("total=" + str(total) + " last=" + ring[n % keep])


main()
