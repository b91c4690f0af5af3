# Cross build for 64-bit Windows with Debian's mingw-w64 (scripts/setup
# installs it). Used by the Windows runner's own build:
#   cmake -S runner/windows -B build-win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVELION_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: the C++ standard library's threads and mutexes work
# with it; the win32 model of this compiler version lacks them.
find_program(CMAKE_C_COMPILER NAMES ${TARVELION_MINGW_TRIPLE}-gcc-posix ${TARVELION_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARVELION_MINGW_TRIPLE}-g++-posix ${TARVELION_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARVELION_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVELION_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
