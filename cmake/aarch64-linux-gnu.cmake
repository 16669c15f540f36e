# Cross build for 64-bit ARM Linux on an x86-64 Debian machine with multiarch arm64 packages
# (scripts/deps/arm64/): the arm64 Qt, FFmpeg and libraries beside the native ones, the amd64
# Qt host tools (moc, rcc, qmlcachegen) and qemu-user to run what is built.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Debian's arm64 files live under the same root as the native ones, in the multiarch folders.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_PREFIX_PATH /usr/lib/aarch64-linux-gnu/cmake)

# Qt's code generators run on the build machine: the native Qt is the host Qt.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Prefix of the Qt whose tools run on the build machine")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake
        CACHE PATH "CMake folder of the host Qt")
endif()

# pkg-config must read the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# There is no binfmt handler on a build machine of ours: CTest (and the tests' own child
# programs, see zorvel_program_path) run arm64 programs through qemu-user. The arm64 loader and
# libraries come from the multiarch packages, so qemu needs no separate root.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(ZORVEL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVEL_QEMU_AARCH64})
endif()
