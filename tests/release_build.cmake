# Configures, builds and installs the release preset the way a newcomer
# would, with GoogleTest and Python hidden from CMake: a find_package of
# either that the build still reached would stop the configure. Then checks
# that the documents that the manual pages name were installed where they
# say, that each page refers to the other two, and that the installed VORAC
# compiles the installed example.
#
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DDOCDIR=<docdir> -P release_build.cmake

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN}\nfailed (${status}):\n${output}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --preset release -B ${build} -DCMAKE_INSTALL_PREFIX=${prefix}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)
run(${CMAKE_COMMAND} --build ${build} --parallel 2)
run(${CMAKE_COMMAND} --install ${build})

set(docs ${prefix}/${DOCDIR})
foreach(installed bin/VORAC bin/vordec bin/setdoor share/man/man1/VORAC.1
        share/man/man1/vordec.1 share/man/man1/setdoor.1 ${DOCDIR}/README.md ${DOCDIR}/LICENSE
        ${DOCDIR}/docs/language-source.md ${DOCDIR}/docs/compiled-file.md
        ${DOCDIR}/examples/english.src)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "${installed} was not installed")
    endif()
endforeach()

# Every installed path that a manual page gives must be there.
set(pages VORAC vordec setdoor)
foreach(name ${pages})
    file(READ ${prefix}/share/man/man1/${name}.1 page)
    string(REPLACE "\\-" "-" page "${page}")
    string(REGEX MATCHALL "${DOCDIR}/[A-Za-z0-9_./-]*[A-Za-z0-9_]" named "${page}")
    if(NOT named)
        message(FATAL_ERROR "${name}.1 names no installed document")
    endif()
    foreach(path ${named})
        if(NOT EXISTS ${prefix}/${path})
            message(FATAL_ERROR "${name}.1 names ${path}, which is not installed")
        endif()
    endforeach()
    foreach(other ${pages})
        if(NOT other STREQUAL name AND NOT page MATCHES "\n\\.BR ${other} \\(1\\)")
            message(FATAL_ERROR "${name}.1 does not refer to ${other}(1)")
        endif()
    endforeach()
endforeach()

run(${prefix}/bin/VORAC ${docs}/examples/english.src ${WORK_DIR}/english.lng)
