# Every keyword of the language (common/script_keywords.def) is named in each
# editor file, so a keyword added to the language cannot be forgotten there:
#   cmake -DKEYWORDS=script_keywords.def -DEDITOR_FILES="a;b" -P check_editor_keywords.cmake
file(STRINGS ${KEYWORDS} keyword_rows REGEX "^SV_KEYWORD\\(\"[A-Za-z]+\"")
if(NOT keyword_rows)
  message(FATAL_ERROR "${KEYWORDS}: no keyword rows found")
endif()
foreach(editor_file ${EDITOR_FILES})
  file(READ ${editor_file} text)
  foreach(row ${keyword_rows})
    string(REGEX REPLACE "^SV_KEYWORD\\(\"([A-Za-z]+)\".*" "\\1" keyword "${row}")
    if(NOT text MATCHES "[^A-Za-z0-9_#]${keyword}[^A-Za-z0-9_#]")
      message(FATAL_ERROR "${editor_file} does not name the keyword ${keyword}")
    endif()
  endforeach()
endforeach()
