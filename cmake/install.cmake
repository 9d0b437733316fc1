# What `cmake --install` puts where, and the .deb that CPack builds from it.
#
#   PREFIX/games/zellik                                   the game
#   PREFIX/lib/zellik/zellik-rankd                        the ranking service the game starts
#   PREFIX/share/applications/org.example.zellik.desktop  the menu entry
#   PREFIX/share/icons/hicolor/scalable/apps/org.example.zellik.svg
#   PREFIX/share/metainfo/org.example.zellik.metainfo.xml AppStream metadata
#   PREFIX/share/man/man6/zellik.6.gz                     the manual page, made from --help
#
# The game finds zellik-rankd beside itself first (the build tree), then at the path from its own
# folder to ZK_INSTALL_RANKDDIR, so an installation under any prefix (or DESTDIR) works.

set(ZK_VERSION 0.1.0)
set(ZK_APP_ID org.example.zellik)
set(ZK_INSTALL_GAMEDIR games CACHE STRING "Folder of the game under the install prefix")
set(ZK_INSTALL_RANKDDIR lib/zellik CACHE STRING "Folder of zellik-rankd under the install prefix")
foreach(d ZK_INSTALL_GAMEDIR ZK_INSTALL_RANKDDIR)
  if(IS_ABSOLUTE "${${d}}")
    message(FATAL_ERROR "${d} is relative to the install prefix: ${${d}}")
  endif()
endforeach()
file(RELATIVE_PATH ZK_RANKD_FROM_GAME "/${ZK_INSTALL_GAMEDIR}" "/${ZK_INSTALL_RANKDDIR}")
if(ZK_RANKD_FROM_GAME STREQUAL "")
  set(ZK_RANKD_FROM_GAME .)
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/local_ranking.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS ZK_RANKD_FROM_GAME="${ZK_RANKD_FROM_GAME}")

install(TARGETS zellik RUNTIME DESTINATION ${ZK_INSTALL_GAMEDIR})
install(TARGETS zellik-rankd RUNTIME DESTINATION ${ZK_INSTALL_RANKDDIR})

# The menu entry names the game by its installed path, known only at install time (cpack installs
# under its own prefix).
set(ZK_DESKTOP_IN ${CMAKE_SOURCE_DIR}/desktop/${ZK_APP_ID}.desktop.in)
install(CODE "
  set(ZK_GAME_PATH \"\${CMAKE_INSTALL_PREFIX}/${ZK_INSTALL_GAMEDIR}/zellik\")
  configure_file(\"${ZK_DESKTOP_IN}\" \"${CMAKE_BINARY_DIR}/desktop/${ZK_APP_ID}.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/desktop/${ZK_APP_ID}.desktop\")
")
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${ZK_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
# The metadata's release is this version (its date is set by hand with each release).
configure_file(${CMAKE_SOURCE_DIR}/desktop/${ZK_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/desktop/${ZK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${ZK_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The manual page: help2man over the built game's --help, so it never lags behind the options.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(ZK_MAN ${CMAKE_BINARY_DIR}/desktop/zellik.6)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/desktop)
  add_custom_command(
    OUTPUT ${ZK_MAN}.gz
    COMMAND ${HELP2MAN} --no-info --section=6 --version-string=${ZK_VERSION}
            "--name=one-finger 3D arcade game" --output=${ZK_MAN} $<TARGET_FILE:zellik>
    COMMAND ${GZIP} -9nf ${ZK_MAN}
    DEPENDS zellik
    COMMENT "Writing the manual page from zellik --help"
    VERBATIM)
  add_custom_target(zellik_man ALL DEPENDS ${ZK_MAN}.gz)
  install(FILES ${ZK_MAN}.gz DESTINATION share/man/man6)
else()
  message(WARNING "help2man or gzip not found: no manual page (scripts/setup installs help2man)")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/zellik)

# cpack -G DEB in the build folder writes zellik_VERSION_ARCH.deb. Its dependencies are the Debian
# packages of the libraries the two programs link (found by dpkg-shlibdeps), plus what they open at
# run time: the GL and EGL drivers (libepoxy loads them), the font and the font lookup's
# configuration, and the certificates for an https ranking service.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zellik)
set(CPACK_PACKAGE_VERSION ${ZK_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zellik developers")
set(CPACK_PACKAGE_CONTACT "The Zellik developers <zellik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-finger 3D arcade game")
set(CPACK_PACKAGE_DESCRIPTION "A ball climbs an octagonal column built level by level from a random
chain of blocks; tap the left or right half of the window to turn the column so that the ball
meets the signs that throw it upward. With a daily challenge and its own ranking service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zellik.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window, sound, text and network libraries are loaded when first used (src/platform/lazy),
# so dpkg-shlibdeps does not see them: named here, with the versions it found when they were linked.
set(ZK_LAZY_DEPENDS "libsdl2-2.0-0 (>= 2.0.14), libsdl2-ttf-2.0-0 (>= 2.0.15), libfontconfig1 (>= 2.12.6), libopenal1 (>= 1.14), libcurl4 (>= 7.16.2)")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ZK_LAZY_DEPENDS}, libgl1, libegl1, fonts-dejavu-core, fontconfig, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The install test runs cmake --install on this build folder: the manual page must be there.
if(TARGET test_game)
  target_compile_definitions(test_game PRIVATE ZK_CMAKE_COMMAND="${CMAKE_COMMAND}")
  if(TARGET zellik_man)
    add_dependencies(test_game zellik_man)
  endif()
endif()
