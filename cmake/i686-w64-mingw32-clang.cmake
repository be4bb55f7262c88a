# Cross-compiles for 32-bit Windows with clang and lld on the mingw-w64 headers and libraries
# that the GCC cross compiler installs; test programs run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(target i686-w64-mingw32)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_C_COMPILER_TARGET ${target})
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET ${target})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_STRIP llvm-strip-14)

# GCC's mingw files: the Windows headers and libraries under the sysroot, and the C++ library
# of GCC's posix thread model (std::thread and std::mutex; GoogleTest needs them), whose
# version folder clang does not find on its own. Without the sysroot clang would also search
# the build machine's /usr/include.
set(gcc_files /usr/lib/gcc/${target}/12-posix)
set(CMAKE_SYSROOT /usr/${target})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${gcc_files}/include/c++ ${gcc_files}/include/c++/${target} ${gcc_files}/include/c++/backward)
# lld finds archive members wherever the archive stands on the line, so the thread library
# GCC's driver adds by itself can go with the flags. The linker is lld 16: lld 14 numbers a
# module's exports from an empty ordinal 0 instead of from the .def file's first ordinal.
set(linker_flags "-fuse-ld=lld --ld-path=/usr/bin/ld.lld-16 -L${gcc_files} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${linker_flags})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${linker_flags})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${linker_flags})

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Runs each test program on the X display and Wine prefix of the screen its test was given from
# the pool that scripts/lib/wine-session.bash starts (see tests/wine-exec).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-exec)
