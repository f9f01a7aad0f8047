# Nested loops reading and writing a 2-D array of reals (500 x 500, 20 sweeps).
def main():
    n = 500
    a = [[0.0] * (n + 1) for _ in range(n + 1)]
    for i in range(1, n + 1):
        row = a[i]
        for j in range(1, n + 1):
            row[j] = i + j / 1000
    for k in range(1, 21):
        for i in range(2, n + 1):
            for j in range(2, n + 1):
                a[i][j] = a[i - 1][j] * 0.5 + a[i][j - 1] * 0.25 + k
    t = 0.0
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            t += a[i][j]
    print("%.3f" % t)


main()
