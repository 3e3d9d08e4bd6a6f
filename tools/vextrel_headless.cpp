// Placeholder for the headless runner.
int main() { return 2; }
