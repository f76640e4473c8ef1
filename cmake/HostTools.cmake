# Build-time programs run on the build machine, in both builds: compiled with
# the host's own C++ compiler, even when the targets are cross-compiled.
find_program(TESSARY_HOST_CXX NAMES c++ g++ REQUIRED)
set(TESSARY_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
file(MAKE_DIRECTORY ${TESSARY_HOST_TOOLS_DIR})

# tessary_host_tool(NAME SOURCE... [HEADERS header...]): defines ${NAME}_TOOL,
# the program's path; it is rebuilt when a source or a listed header changes.
function(tessary_host_tool name)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(sources)
  foreach(source IN LISTS ARG_UNPARSED_ARGUMENTS)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${source})
  endforeach()
  set(program ${TESSARY_HOST_TOOLS_DIR}/${name})
  add_custom_command(OUTPUT ${program}
    COMMAND ${TESSARY_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_SOURCE_DIR} -o ${program} ${sources}
    DEPENDS ${sources} ${ARG_HEADERS}
    COMMENT "Building build-time tool ${name}")
  add_custom_target(${name}_tool DEPENDS ${program})
  set(${name}_TOOL ${program} PARENT_SCOPE)
endfunction()
