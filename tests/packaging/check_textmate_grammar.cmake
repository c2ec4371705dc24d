# Checks the TextMate grammar for .svs scripts: valid JSON, the scope name
# source.svs, the svs file type, a non-empty pattern list, and every
# "#name" include naming an entry of the repository.
#   cmake -DGRAMMAR=svs.tmLanguage.json -P check_textmate_grammar.cmake
file(READ ${GRAMMAR} grammar)

string(JSON scope ERROR_VARIABLE problem GET "${grammar}" scopeName)
if(problem)
  message(FATAL_ERROR "${GRAMMAR}: ${problem}")
endif()
if(NOT scope STREQUAL "source.svs")
  message(FATAL_ERROR "${GRAMMAR}: scopeName is '${scope}', not 'source.svs'")
endif()

string(JSON file_types GET "${grammar}" fileTypes)
if(NOT file_types MATCHES "\"svs\"")
  message(FATAL_ERROR "${GRAMMAR}: fileTypes does not list svs")
endif()

string(JSON pattern_type TYPE "${grammar}" patterns)
string(JSON pattern_count LENGTH "${grammar}" patterns)
if(NOT pattern_type STREQUAL "ARRAY" OR pattern_count EQUAL 0)
  message(FATAL_ERROR "${GRAMMAR}: patterns must be a non-empty array")
endif()

string(REGEX MATCHALL "\"include\"[ \t\r\n]*:[ \t\r\n]*\"#[A-Za-z0-9_.-]+\"" includes "${grammar}")
foreach(include ${includes})
  string(REGEX REPLACE ".*\"#([A-Za-z0-9_.-]+)\"$" "\\1" name "${include}")
  string(JSON entry ERROR_VARIABLE missing GET "${grammar}" repository ${name})
  if(missing)
    message(FATAL_ERROR "${GRAMMAR}: include #${name} names no repository entry")
  endif()
endforeach()
