// The least a C++ program costs to start and end.
#include <iostream>

int main() {
    std::cout << "hola\n";
    return 0;
}
