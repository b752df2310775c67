# Release packages, made by `cmake --build <build> --target package`: a
# .tar.gz and a .deb on Linux, a .zip on Windows, each with everything that
# `cmake --install` puts in place.
set(CPACK_PACKAGE_NAME vorac-tools)
set(CPACK_PACKAGE_VENDOR "VORAC tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Quorvane language file compiler VORAC and Veskara front-door tool setdoor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VORAC tools developers")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The C and C++ libraries the programs were linked against (dpkg-shlibdeps,
    # Debian: dpkg-dev).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
