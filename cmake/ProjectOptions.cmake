# Compiler settings shared by every target of the repository.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra)
if(WARNINGS_AS_ERRORS)
  target_compile_options(project_options INTERFACE -Werror)
endif()
if(SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=${SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(project_options INTERFACE -fsanitize=${SANITIZE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND SANITIZE MATCHES "undefined")
    # clang 14 cannot emit the function-type check's prologue data for some
    # coroutine frames ("Cannot represent a difference across sections").
    target_compile_options(project_options INTERFACE -fno-sanitize=function)
  endif()
endif()

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for every library, so that the fuzzers see into the code they call.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Declares one library of the repository: sources beside their public headers,
# included as "<folder>/<Header>.h" from the library's parent folder.
function(add_project_library name)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC project_options ${ARG_DEPENDS})
endfunction()
