# Formats one manual page with man and fails on any warning it prints:
#   cmake -DMAN=man -DPAGE=cuegen.1 -P check_man_page.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                        ${MAN} --warnings -l ${PAGE}
                OUTPUT_VARIABLE page_text
                ERROR_VARIABLE warnings
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man --warnings -l ${PAGE} (status ${result}):\n${warnings}")
endif()
if(NOT page_text MATCHES "NAME")
  message(FATAL_ERROR "${PAGE} formats without a NAME section")
endif()
