# Configures, builds and installs the release preset the way a newcomer
# would, with GoogleTest and Python hidden from CMake: a find_package of
# either that the build still reached would stop the configure. Then checks
# that the documents that the manual page names were installed where it
# says, and that the installed VORAC compiles the installed example.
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
foreach(installed bin/VORAC bin/setdoor share/man/man1/VORAC.1 share/man/man1/setdoor.1
        ${DOCDIR}/README.md ${DOCDIR}/docs/language-source.md ${DOCDIR}/docs/compiled-file.md
        ${DOCDIR}/examples/english.src)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "${installed} was not installed")
    endif()
endforeach()

# Every installed path that the manual page gives must be there.
file(READ ${prefix}/share/man/man1/VORAC.1 page)
string(REPLACE "\\-" "-" page "${page}")
string(REGEX MATCHALL "share/doc/vorac_tools/[A-Za-z0-9_./-]*[A-Za-z0-9_]" named "${page}")
if(NOT named)
    message(FATAL_ERROR "VORAC.1 names no installed document")
endif()
foreach(path ${named})
    if(NOT EXISTS ${prefix}/${path})
        message(FATAL_ERROR "VORAC.1 names ${path}, which is not installed")
    endif()
endforeach()

run(${prefix}/bin/VORAC ${docs}/examples/english.src ${WORK_DIR}/english.lng)
