# tessary_add_plugin(NAME RC_FILE LIBRARIES lib...): one plug-in library,
# dovrak.dll in the Windows build and libdovrak.so in the native build. Its
# effect object is named NAMEEffect (dovrakEffect).
function(tessary_add_plugin name rc_file)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;RAW" ${ARGN})
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/core/plugin_entry.cpp)
  target_compile_definitions(${name} PRIVATE TESSARY_EFFECT=${name}Effect)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ui core platform)
  tessary_module_resources(${name} ${rc_file} RAW ${ARG_RAW})
  if(TESSARY_WINDOWS)
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
    target_link_options(${name} PRIVATE ${CMAKE_SOURCE_DIR}/core/plugin.def -Wl,--kill-at)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic)
  endif()
endfunction()
