# Cross build for 64-bit Windows with Debian's MinGW-w64 GCC (posix thread model, so std::thread,
# std::mutex and std::condition_variable work; they rest on winpthreads).
#
# Libraries are looked for only in the MinGW sysroot and in the cross prefix that
# scripts/windows/build-qt.sh fills (Qt, libcurl, libpng, GoogleTest); host programs (moc, rcc,
# lrelease, ...) come from the build machine through QT_HOST_PATH.
#
# The GCC runtime stays dynamic (libgcc_s_seh-1.dll, libstdc++-6.dll, libwinpthread-1.dll are shipped
# beside the program): the Qt DLLs are linked against the shared runtime, and a second, static copy in
# the program would give it its own heap and exception state across the DLL boundary.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ORVA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ORVA_MINGW_TRIPLET}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${ORVA_MINGW_TRIPLET}-ranlib CACHE FILEPATH "Ranlib")

# The cross prefix: the environment wins, so one toolchain file serves any cache folder.
if(DEFINED ENV{ORVA_WINDOWS_CACHE} AND NOT "$ENV{ORVA_WINDOWS_CACHE}" STREQUAL "")
  set(ORVA_WINDOWS_CACHE "$ENV{ORVA_WINDOWS_CACHE}")
elseif(NOT ORVA_WINDOWS_CACHE)
  set(ORVA_WINDOWS_CACHE /var/cache/orva-windows)
endif()
set(ORVA_WINDOWS_PREFIX "${ORVA_WINDOWS_CACHE}/qt-6.4.2-${ORVA_MINGW_TRIPLET}" CACHE PATH
    "Cross prefix with Qt and the third-party libraries for Windows")
# try_compile projects see only what is listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVA_WINDOWS_CACHE ORVA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVA_MINGW_TRIPLET} ${ORVA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must never hand out the build machine's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${ORVA_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${ORVA_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")


# Programs built here run under Wine where it is installed (ctest, gtest_discover_tests), through
# scripts/windows/wine-run.sh: the cross DLLs on the path and a Wine prefix in the build folder.
# The copy of this file inside the cross prefix (used while building Qt) has no such script beside it.
set(ORVA_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run.sh)
find_program(ORVA_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ORVA_WINE64 AND EXISTS ${ORVA_WINE_RUN})
  get_filename_component(ORVA_WINE_RUN ${ORVA_WINE_RUN} ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ORVA_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine ${ORVA_WINE_RUN})
endif()
