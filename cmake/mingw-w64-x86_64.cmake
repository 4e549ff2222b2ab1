# Cross-compiles noctivor for 64-bit Windows with Debian's MinGW-w64 (the
# posix thread model, for std::thread). The runtime is linked statically, so
# that noctivor.exe needs no DLL that Windows does not ship.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NOCTIVOR_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${NOCTIVOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOCTIVOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NOCTIVOR_MINGW_TRIPLET}-windres)

# Libraries built for Windows by scripts/build-windows.sh are found under
# NOCTIVOR_WINDOWS_DEPS, besides Debian's own MinGW packages.
set(CMAKE_FIND_ROOT_PATH /usr/${NOCTIVOR_MINGW_TRIPLET})
if(DEFINED ENV{NOCTIVOR_WINDOWS_DEPS})
  list(PREPEND CMAKE_FIND_ROOT_PATH "$ENV{NOCTIVOR_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
