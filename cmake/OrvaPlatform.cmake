# Which platform's layers a build takes. Every platform-bound source says so by its place or its name:
#   Linux only:   folders x11/, wayland/, linux/, unix/; files *Linux.cpp/.h, *Unix.cpp/.h
#                 (and the few Linux layers that keep the names the design gives them, listed with
#                 orva_linux_only_sources where they are built)
#   Windows only: folders windows/; files *Windows.cpp/.h
# Everything else is shared and must build on both.
if(WIN32)
  set(ORVA_PLATFORM windows)
  set(ORVA_PLATFORM_LINUX OFF)
  set(ORVA_PLATFORM_WINDOWS ON)
else()
  set(ORVA_PLATFORM linux)
  set(ORVA_PLATFORM_LINUX ON)
  set(ORVA_PLATFORM_WINDOWS OFF)
endif()

set(ORVA_LINUX_ONLY_PATTERN "/(x11|wayland|linux|unix)/|(Linux|Unix)\\.(cpp|h)$")
set(ORVA_WINDOWS_ONLY_PATTERN "/windows/|Windows\\.(cpp|h)$")

# Drops from the list in <var> the sources that belong to the other platform.
function(orva_platform_sources var)
  set(sources ${${var}})
  if(ORVA_PLATFORM_WINDOWS)
    list(FILTER sources EXCLUDE REGEX "${ORVA_LINUX_ONLY_PATTERN}")
  else()
    list(FILTER sources EXCLUDE REGEX "${ORVA_WINDOWS_ONLY_PATTERN}")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# orva_linux_only_sources(<var> FILES a.cpp a.h ...): on Windows drops these files (paths relative to
# the current source folder) from the list in <var>; they are the Linux side of a layer whose name
# the design fixes.
function(orva_linux_only_sources var)
  cmake_parse_arguments(L "" "" "FILES" ${ARGN})
  if(NOT ORVA_PLATFORM_WINDOWS)
    return()
  endif()
  set(sources ${${var}})
  foreach(file IN LISTS L_FILES)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

if(ORVA_PLATFORM_WINDOWS)
  # Windows 10 as Qt 6 requires it; the headers as of version 2004, whose process loopback the sound
  # capture asks for (older versions refuse it at run time, and the program runs there without sound).
  # UNICODE: every system call takes the wide strings Qt hands over. NOMINMAX: std::min and std::max
  # stay functions.
  add_compile_definitions(_WIN32_WINNT=0x0A00 NTDDI_VERSION=0x0A000008 UNICODE _UNICODE NOMINMAX)
endif()
