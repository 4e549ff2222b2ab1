// The hello world of tools/bench/hello.cpp, importing the system DLLs that
// noctivor.exe imports (tools/bench/win32_imports.h).
#include <iostream>

#include "win32_imports.h"

int main(int argc, char**) {
    std::cout << "hello world\n";
    bench::ImportNoctivorsDlls(argc > 99);
    return 0;
}
