# Checks the manual pages as the Windows zip holds them, rendered as text:
# each names the Windows places of the other pages and of the documents,
# and nothing of a POSIX system (its signals, nohup, ulimit, the sync of a
# directory, its folders, man).
#
#   cmake -DMANUAL_DIR=<folder of VORAC.txt, vordec.txt, setdoor.txt> -P windows_manual.cmake

set(pages VORAC vordec setdoor)
# A page named as man names it, "vordec(1) and" or "(see VORAC(1))", is no
# place on Windows either.
set(posix_words SIG signal nohup ulimit synced /usr/ share/doc /dev/ umask "(1)," "(1) and" "(1))")
foreach(name ${pages})
    file(READ ${MANUAL_DIR}/${name}.txt page)
    foreach(word ${posix_words})
        string(FIND "${page}" "${word}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${name}.txt names '${word}', which Windows has not")
        endif()
    endforeach()
    set(places README.md "docs\\language-source.md" "docs\\compiled-file.md")
    foreach(other ${pages})
        if(NOT other STREQUAL name)
            list(APPEND places "manual\\${other}.txt")
        endif()
    endforeach()
    foreach(place ${places})
        string(FIND "${page}" "${place}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${name}.txt does not name ${place}")
        endif()
    endforeach()
endforeach()
