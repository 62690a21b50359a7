# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/glazemix.1 ${PROJECT_SOURCE_DIR}/man/mapview.1 ${PROJECT_SOURCE_DIR}/man/shademaps.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README without what only the repository has (its scripts, the programs in build/).
install(CODE "set(README \"${PROJECT_SOURCE_DIR}/README.md\")
  set(DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${DOCDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake\")")
# The README's pictures beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "GLAZEMIX.*" EXCLUDE PATTERN "*.png" EXCLUDE)

set(CPACK_PACKAGE_NAME glazemix)
set(CPACK_PACKAGE_VENDOR "the glazemix developers")
set(CPACK_PACKAGE_CONTACT "the glazemix developers <glazemix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "blend tables and shade maps for 256-colour VGA palettes")
set(CPACK_PACKAGE_DESCRIPTION "glazemix computes the blend table of a 256-colour palette (for \
every pair of colours, the palette index nearest to their mix) and shows it growing on an emulated \
VGA screen; shademaps makes a palette's shade maps, and mapview shows them in mode 13h.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link, found by dpkg-shlibdeps; SDL2 is opened only when a
# window is wanted, so it is a recommendation, not a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_GENERATOR DEB)
include(CPack)
