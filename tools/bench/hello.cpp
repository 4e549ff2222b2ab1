// The smallest C++ program that starts, prints and ends: the floor a whole
// headless run is measured against.
#include <iostream>

int main() {
    std::cout << "hello world\n";
    return 0;
}
