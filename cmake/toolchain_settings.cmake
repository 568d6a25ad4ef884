# Compiler settings shared by the whole tree and by a standalone libsaal build.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
# Bit-equal results in one build: no fused multiply-add contraction, no fast-math.
add_compile_options(-ffp-contract=off -Wall -Wextra)
# GCC 12 reports false -Wrestrict positives inside libstdc++ string code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
endif()

find_package(Threads REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_library(ERFA_LIBRARY erfa REQUIRED)
find_path(ERFA_INCLUDE_DIR erfa.h REQUIRED)
