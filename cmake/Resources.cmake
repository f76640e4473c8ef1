# Module resources. The .rc files are the one source: windres compiles them
# for Windows; for the native build they are preprocessed the same way and
# rctable turns their string tables and file resources into C++ tables.
if(TESSARY_WINDOWS)
  enable_language(RC)
endif()

set(TESSARY_ART_DIR ${CMAKE_BINARY_DIR}/art)
file(MAKE_DIRECTORY ${TESSARY_ART_DIR})
file(GLOB TESSARY_SHARED_RC ${CMAKE_SOURCE_DIR}/resources/*.rc)

# tessary_module_resources(TARGET RC_FILE [RAW TYPE...] [DEPENDS file...])
function(tessary_module_resources target rc_file)
  cmake_parse_arguments(ARG "" "" "RAW;DEPENDS" ${ARGN})
  set(all_depends ${rc_file} ${TESSARY_SHARED_RC} ${ARG_DEPENDS})
  if(TESSARY_WINDOWS)
    target_sources(${target} PRIVATE ${rc_file})
    set_source_files_properties(${rc_file} TARGET_DIRECTORY ${target} PROPERTIES
      OBJECT_DEPENDS "${TESSARY_SHARED_RC};${ARG_DEPENDS}")
    target_include_directories(${target} PRIVATE ${TESSARY_ART_DIR})
    add_dependencies(${target} art)
  else()
    set(preprocessed ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.i)
    set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    set(raw_flags)
    foreach(type IN LISTS ARG_RAW)
      list(APPEND raw_flags --raw ${type})
    endforeach()
    add_custom_command(OUTPUT ${table}
      COMMAND ${CMAKE_C_COMPILER} -E -P -x c -DRC_INVOKED -I${CMAKE_SOURCE_DIR} ${rc_file} -o ${preprocessed}
      COMMAND ${rctable_TOOL} ${table} ${preprocessed} ${raw_flags} -I ${TESSARY_ART_DIR}
      DEPENDS ${all_depends} ${rctable_TOOL}
      COMMENT "Compiling resources of ${target}")
    target_sources(${target} PRIVATE ${table})
    add_dependencies(${target} rctable_tool art)
  endif()
endfunction()
