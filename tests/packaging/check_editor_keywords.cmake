# Every keyword that the scanner knows is named in each editor file, so a
# keyword added to the language cannot be forgotten there:
#   cmake -DSCANNER=scanner.l -DEDITOR_FILES="a;b" -P check_editor_keywords.cmake
file(STRINGS ${SCANNER} keyword_rules REGEX "^<INITIAL>\"[A-Za-z]+\"")
if(NOT keyword_rules)
  message(FATAL_ERROR "${SCANNER}: no keyword rules found")
endif()
foreach(editor_file ${EDITOR_FILES})
  file(READ ${editor_file} text)
  foreach(rule ${keyword_rules})
    string(REGEX REPLACE "^<INITIAL>\"([A-Za-z]+)\".*" "\\1" keyword "${rule}")
    if(NOT text MATCHES "[^A-Za-z0-9_#]${keyword}[^A-Za-z0-9_#]")
      message(FATAL_ERROR "${editor_file} does not name the keyword ${keyword}")
    endif()
  endforeach()
endforeach()
