# What `cmake --install` puts beside the programs, and the Debian package
# that CPack builds from the same install tree (`cpack -G DEB` in the build
# directory). The version is the project's, set once in CMakeLists.txt.
set(SV_PACKAGE_NAME sv4120-tools)
set(SV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${SV_PACKAGE_NAME})

# The README links to docs/reference.md and docs/timeline.svg: they keep
# those paths beside it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${SV_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/reference.md ${CMAKE_SOURCE_DIR}/docs/timeline.svg
        DESTINATION ${SV_DOC_DIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${SV_DOC_DIR}/examples
        PATTERN build EXCLUDE)

# Every Debian package has a copyright file and, being native, a compressed
# changelog whose version is the package's.
set(SV_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${SV_DEBIAN_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${SV_DEBIAN_DIR}/changelog OUTPUT_FILE ${SV_DEBIAN_DIR}/changelog.gz
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${SV_DEBIAN_DIR}/changelog")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${SV_DEBIAN_DIR}/changelog.gz DESTINATION ${SV_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/ DESTINATION ${SV_DOC_DIR}/editors)
# Vim finds addons in Debian's system-wide vimfiles folder.
install(FILES ${CMAKE_SOURCE_DIR}/editors/vim/syntax/svs.vim
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/syntax)
install(FILES ${CMAKE_SOURCE_DIR}/editors/vim/ftdetect/svs.vim
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/ftdetect)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SV_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "SV4120 sound tools")
set(CPACK_PACKAGE_CONTACT "SV4120 sound tools maintainers <sv4120-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Console tools that prepare sound content for the SV4120 sound chip")
# The long description in short lines, as dpkg shows them; the companion
# programs join it once they are built.
set(description "cuegen compiles playback scripts (.svs) into memory images for the\n"
                "SV4120 sound-playback chip, as svi image files or Intel HEX files.\n"
                "sndarray converts WAV files into C include files.")
if(TARGET cuedump)
  list(APPEND description "\ncuedump lists, checks and decompiles memory images.")
endif()
if(TARGET cueplay)
  list(APPEND description "\ncueplay renders what an image plays into a WAV file and a timeline.")
endif()
if(TARGET cuevoice)
  list(APPEND description "\ncuevoice prepares recordings for the chip and measures them as PCM and ADPCM.")
endif()
if(TARGET cuetune)
  list(APPEND description "\ncuetune arranges MIDI and RTTTL tunes into scripts for the one voice.")
endif()
list(APPEND description "\nWith manual pages, examples, and syntax files for Vim and for editors\n"
                        "that read TextMate grammars.")
string(JOIN "" description ${description})
set(CPACK_PACKAGE_DESCRIPTION ${description})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps computes Depends
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sox, vim")
include(CPack)
