/* A program that does nothing; the tests give it version information of
   different makers to tell installer engines by. */
int main(void) { return 0; }
