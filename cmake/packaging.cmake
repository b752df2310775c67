# Release packages, made by `cmake --build <build> --target package`: a
# .tar.gz and a .deb on Linux, a .zip on Windows, each with everything that
# `cmake --install` puts in place.
set(CPACK_PACKAGE_NAME vorac-tools)
set(CPACK_PACKAGE_VENDOR "the vorac_tools authors")
set(CPACK_PACKAGE_CONTACT "vorac_tools authors <vorac-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Quorvane language file compiler and decompiler, Veskara front-door tool")
set(CPACK_PACKAGE_DESCRIPTION
    "Three command-line tools for a Quorvane communications program and a
Veskara 7.0 bulletin board. VORAC compiles a Quorvane language source, a
text file of messages, key remaps, product names and ANSI translations,
into the binary language file that Quorvane loads. vordec decompiles such
a language file into a source from which VORAC compiles the same bytes.
setdoor shows the front_door text in Veskara's configuration file
bbscfg.dat and sets a new one.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The C and C++ libraries the programs were linked against (dpkg-shlibdeps,
    # Debian: dpkg-dev).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # What Debian wants of a package's files beyond what `cmake --install`
    # puts in place; read by that script when the .deb is made.
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_package_files.cmake)
    set(CPACK_VORAC_TOOLS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    set(CPACK_VORAC_TOOLS_DOCDIR ${CMAKE_INSTALL_DOCDIR})
    set(CPACK_VORAC_TOOLS_MANDIR ${CMAKE_INSTALL_MANDIR})
    set(CPACK_VORAC_TOOLS_BINDIR ${CMAKE_INSTALL_BINDIR})
    set(CPACK_VORAC_TOOLS_STRIP ${CMAKE_STRIP})
endif()
include(CPack)
