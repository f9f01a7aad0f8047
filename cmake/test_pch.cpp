/* The program that the test programs' precompiled header is made with:
 * it does nothing. */
int main() { return 0; }
