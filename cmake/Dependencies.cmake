# Third-party libraries, installed on the machine and never copied in:
#  - zlib from Debian's MinGW package,
#  - libjpeg-turbo built here from Debian's source package (fetched by
#    scripts/setup.sh into build/deps/src), built once and cached,
#  - GoogleTest from Debian's googletest sources.
include(ExternalProject)

find_library(ZLIB_STATIC NAMES libz.a z REQUIRED)
find_path(ZLIB_INCLUDE zlib.h REQUIRED)
add_library(zlib STATIC IMPORTED GLOBAL)
set_target_properties(zlib PROPERTIES IMPORTED_LOCATION ${ZLIB_STATIC}
                      INTERFACE_INCLUDE_DIRECTORIES ${ZLIB_INCLUDE})

file(GLOB JPEG_SRC_DIR LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/build/deps/src/libjpeg-turbo-*)
if(NOT JPEG_SRC_DIR)
  message(FATAL_ERROR "libjpeg-turbo sources missing: run scripts/setup.sh")
endif()
set(JPEG_PREFIX ${CMAKE_SOURCE_DIR}/build/deps/jpeg)
set(JPEG_LIB ${JPEG_PREFIX}/lib/libjpeg.a)
ExternalProject_Add(jpeg_build
  SOURCE_DIR ${JPEG_SRC_DIR}
  BINARY_DIR ${CMAKE_SOURCE_DIR}/build/deps/jpeg-build
  INSTALL_DIR ${JPEG_PREFIX}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
             -DCMAKE_INSTALL_PREFIX=${JPEG_PREFIX}
             -DCMAKE_INSTALL_LIBDIR=${JPEG_PREFIX}/lib
             -DCMAKE_BUILD_TYPE=Release
             -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON
             -DWITH_TURBOJPEG=OFF -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF
             -DCMAKE_C_FLAGS=-msse2
  BUILD_BYPRODUCTS ${JPEG_LIB}
  UPDATE_COMMAND "" PATCH_COMMAND ""
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON)
file(MAKE_DIRECTORY ${JPEG_PREFIX}/include)
add_library(jpeg STATIC IMPORTED GLOBAL)
set_target_properties(jpeg PROPERTIES IMPORTED_LOCATION ${JPEG_LIB}
                      INTERFACE_INCLUDE_DIRECTORIES ${JPEG_PREFIX}/include)
add_dependencies(jpeg jpeg_build)

set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
