// The program of a layer check (see the top-level CMakeLists.txt): it only has to link.
int main() { return 0; }
