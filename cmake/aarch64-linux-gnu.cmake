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
# programs, see zorvel_program_path) run arm64 programs through qemu-user.
#
# The loader and the C library must come from the same package, libc6:arm64. "-L /" says so
# and overrides a QEMU_LD_PREFIX of the environment: with the usual prefix of the cross
# compiler's own libc (/usr/aarch64-linux-gnu) qemu takes the loader from libc6-arm64-cross
# while the loader then finds libc6:arm64's libc.so.6 through the host's ld.so.cache. Two
# patch levels of glibc in one process share private structures that changed between them:
# the first thread a program starts (a QQmlEngine's type loader, so every QML test) spins at
# 100% CPU for ever.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(ZORVEL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
    if(NOT EXISTS /lib/ld-linux-aarch64.so.1)
        message(FATAL_ERROR "no arm64 loader: install libc6:arm64 (scripts/install-deps arm64)")
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVEL_QEMU_AARCH64} -L /)
endif()
