# A while loop with real arithmetic: 10 million passes.
def main():
    x, y, n = 0.5, 0.0, 0
    while n < 10000000:
        x = x * 0.999 + 0.001
        y = y + x / 3.0
        n = n + 1
    print("%.4f" % y)


main()
