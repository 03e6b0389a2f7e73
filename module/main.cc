// GLOMBERY: the door program.
int main() { return 0; }
