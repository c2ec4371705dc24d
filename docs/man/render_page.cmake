# Turns one scdoc page into a manual page and its gzip-compressed copy:
#   cmake -DSCDOC=... -DVERSION=... -DINPUT=page.scd -DOUTPUT=page -P render_page.cmake
# @VERSION@ in the page becomes the package version before scdoc reads it.
foreach(required SCDOC VERSION INPUT OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "render_page.cmake: ${required} is not set")
  endif()
endforeach()
configure_file(${INPUT} ${OUTPUT}.scd @ONLY)
execute_process(COMMAND ${SCDOC}
                INPUT_FILE ${OUTPUT}.scd
                OUTPUT_FILE ${OUTPUT}.part
                RESULT_VARIABLE result)
file(REMOVE ${OUTPUT}.scd)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "scdoc failed on ${INPUT}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})

# Installed compressed, as Debian keeps its manual pages.
execute_process(COMMAND gzip -9nc ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.gz)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
