# The texts of the Windows Texture Controls dialog as a C++ table for the
# page's host, so that the page labels the texture controls as the dialog
# does: each control's label is the static text before it (the check box
# has its own), and the light buttons' places in their ring come along.
#   include() with texture_dialog_rc and texture_dialog_header set.
file(STRINGS ${texture_dialog_rc} lines)
set(label "")
set(texts "")
set(places "")
macro(add_text id text)
  string(REPLACE "\"\"" "\\\"" quoted "${text}")
  string(APPEND texts "    {${id}, \"${quoted}\"},\n")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^ *LTEXT \"(([^\"]|\"\")*)\"")
    set(label "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *AUTOCHECKBOX \"(([^\"]|\"\")*)\", *([0-9]+)")
    add_text(${CMAKE_MATCH_3} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *(COMBOBOX|SCROLLBAR|AUTORADIOBUTTON) (\"[^\"]*\", *)?([0-9]+)(, *([0-9]+), *([0-9]+))?")
    if(CMAKE_MATCH_1 STREQUAL "AUTORADIOBUTTON")
      string(APPEND places "    {${CMAKE_MATCH_3}, ${CMAKE_MATCH_5}, ${CMAKE_MATCH_6}},\n")
    endif()
    if(NOT label STREQUAL "")
      add_text(${CMAKE_MATCH_3} "${label}")
    endif()
    set(label "")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${texture_dialog_header} @ONLY CONTENT
"// Made from resources/texture_dialog.rc by hosts/web/texture_dialog_text.cmake.
#pragma once

namespace tessary::web {

struct DialogText {
  int controlId;
  const char* text;
};
inline constexpr DialogText textureDialogTexts[] = {
@texts@};

// A light button's place in dialog units: control id, x, y.
struct DialogPlace {
  int controlId, x, y;
};
inline constexpr DialogPlace lightButtonPlaces[] = {
@places@};

}  // namespace tessary::web
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${texture_dialog_rc})
