// An empty program that links one layer whole: every object of the layer is
// pulled in, so a reference to a layer above it is an undefined symbol here.
int main() { return 0; }
