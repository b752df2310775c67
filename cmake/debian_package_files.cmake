# Run by CPack for each package once the files are in its staging tree; for
# the .deb it adds and changes what Debian wants: a copyright file in the
# machine-readable format, the changelog, manual pages compressed with
# gzip -9n, and programs without the compiler's notes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

set(tree ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(source ${CPACK_VORAC_TOOLS_SOURCE_DIR})
set(docs ${tree}/${CPACK_VORAC_TOOLS_DOCDIR})
find_program(gzip gzip REQUIRED)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN}\nfailed (${status}): ${error}")
    endif()
endfunction()

# -n leaves out the name and time, so the same files give the same package.
function(compress file)
    run(${gzip} -9nf ${file})
endfunction()

# The licence's text is LICENSE's, from its permission notice on, each line
# indented and an empty line written as a dot.
file(READ ${source}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
set(holders "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" notice_start)
string(SUBSTRING "${license}" ${notice_start} -1 notice)
string(STRIP "${notice}" notice)
string(REPLACE "\n\n" "\n.\n" notice "${notice}")
string(REPLACE "\n" "\n " notice "${notice}")
file(WRITE ${docs}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vorac_tools
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat
 ${notice}
")

# The changelog's newest entry is the one of the version packaged.
file(STRINGS ${source}/cmake/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog has no entry for ${CPACK_PACKAGE_VERSION} on top")
endif()
file(COPY_FILE ${source}/cmake/debian/changelog ${docs}/changelog)
compress(${docs}/changelog)

file(GLOB pages ${tree}/${CPACK_VORAC_TOOLS_MANDIR}/man1/*.1)
foreach(page ${pages})
    compress(${page})
endforeach()

file(GLOB programs ${tree}/${CPACK_VORAC_TOOLS_BINDIR}/*)
foreach(program ${programs})
    run(${CPACK_VORAC_TOOLS_STRIP} --remove-section=.comment --remove-section=.note ${program})
endforeach()
