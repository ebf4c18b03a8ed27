// The least a program costs to start and end.
#include <cstdio>

int main() {
    std::puts("hola");
    return 0;
}
