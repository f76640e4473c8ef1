# tessary_add_plugin(NAME RC_FILE [TEXTURE_FAMILY] LIBRARIES lib...): one
# plug-in library, dovrak.dll in the Windows build and libdovrak.so in the
# native build. Its effect object is named NAMEEffect (dovrakEffect). A
# texture-family plug-in has the Texture Controls button and dialog and
# exports TextureDialogProc besides the exports of every plug-in.
# Its entry (plugin/) stands above ui/ and texture/: it wires them together.
set(TESSARY_PLUGIN_DEF_SOURCE ${CMAKE_SOURCE_DIR}/plugin/plugin.def)
set(TESSARY_PLUGIN_DEF ${CMAKE_BINARY_DIR}/plugin.def)
set(TESSARY_TEXTURE_PLUGIN_DEF ${CMAKE_BINARY_DIR}/texture_plugin.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSARY_PLUGIN_DEF_SOURCE})
# Every export but ENTRYPOINT1 is a window or dialog procedure (stdcall, four
# 4-byte arguments), whose symbol the 32-bit build decorates with "@16";
# --kill-at takes the decoration off the exported name.
if(TESSARY_WINDOWS AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(procedure_suffix "@16")
else()
  set(procedure_suffix "")
endif()
file(STRINGS ${TESSARY_PLUGIN_DEF_SOURCE} def_lines)
set(plugin_exports "")
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" export)
  if(export STREQUAL "EXPORTS" OR export STREQUAL "ENTRYPOINT1")
    string(APPEND plugin_exports "${line}\n")
  elseif(NOT export STREQUAL "")
    string(APPEND plugin_exports "  ${export}${procedure_suffix}\n")
  endif()
endforeach()
file(WRITE ${TESSARY_PLUGIN_DEF} "${plugin_exports}")
file(WRITE ${TESSARY_TEXTURE_PLUGIN_DEF} "${plugin_exports}  TextureDialogProc${procedure_suffix}\n")

# The page's wasm modules: one per effect, with the page's host linked in; a
# fresh instance for every run starts the plug-in's state afresh, as the
# native hosts' newly loaded library does.
set(TESSARY_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sEXPORT_NAME=createEffectModule -sENVIRONMENT=web,worker,node
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576 -sFILESYSTEM=1 --no-entry
  "-sEXPORTED_FUNCTIONS=[_malloc,_free]"
  "-sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,stringToUTF8,lengthBytesUTF8]")

function(tessary_add_plugin name rc_file)
  cmake_parse_arguments(ARG "TEXTURE_FAMILY" "" "LIBRARIES;RAW" ${ARGN})
  if(TESSARY_WEB)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/plugin/plugin_entry.cpp)
    target_link_libraries(${name} PRIVATE web_exports)
    target_link_options(${name} PRIVATE ${TESSARY_WEB_LINK_OPTIONS})
    set_property(GLOBAL APPEND PROPERTY TESSARY_WEB_EFFECTS ${name})
  else()
    add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/plugin/plugin_entry.cpp)
  endif()
  target_compile_definitions(${name} PRIVATE TESSARY_EFFECT=${name}Effect)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ui core platform)
  tessary_module_resources(${name} ${rc_file} RAW ${ARG_RAW})
  set(def_file ${TESSARY_PLUGIN_DEF})
  if(ARG_TEXTURE_FAMILY)
    target_compile_definitions(${name} PRIVATE TESSARY_TEXTURE_FAMILY)
    target_link_libraries(${name} PRIVATE texture)
    set(def_file ${TESSARY_TEXTURE_PLUGIN_DEF})
  endif()
  if(TESSARY_WEB)
    return()
  elseif(TESSARY_WINDOWS)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/plugin/window_procedures.cpp)
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${def_file})
    target_link_options(${name} PRIVATE ${def_file} -Wl,--kill-at)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic)
  endif()
endfunction()
