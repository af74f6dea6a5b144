// kazamiban-ctl — the board's command-line companion.
int main() { return 0; }
