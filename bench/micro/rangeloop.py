# A range loop of integer arithmetic with mod: 20 million passes.
def main():
    s = 0
    for i in range(1, 20000001):
        s = (s + i) % 1000003
    print(s)


main()
