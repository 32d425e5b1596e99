# Installing Scrivel like a Linux application, with `cmake --install BUILD --prefix P` or as a Debian
# package with `cpack -G DEB` (run in BUILD):
#   bin/Scrivel                                the IDE
#   lib/scrivel/loader/                        the loader, our engine and window modules, and a link to
#                                              the system's PHP engine (the builder copies the engine
#                                              it names into every built program's folder)
#   share/scrivel/prjzip/, share/scrivel/cmps/ the sample archives and the window designer's data
#   share/applications/scrivel.desktop         the desktop entry
#   share/icons/hicolor/NxN/apps/scrivel.png   its icon (48, 64 and 128 pixels)
# The IDE finds the loader and data folders from its own place (src/ide/app/IdeFolders.h), and keeps its
# settings in the user's configuration folder when it may not write its own folder.
set(dist ${CMAKE_BINARY_DIR}/dist)

install(TARGETS Scrivel RUNTIME DESTINATION bin)
install(TARGETS ScrivelLdr RUNTIME DESTINATION lib/scrivel/loader)
install(TARGETS scrivel_php scrivel_gui LIBRARY DESTINATION lib/scrivel/loader)
if(SCRIVEL_PHP_ENGINE)
    install(CODE "file(CREATE_LINK \"${SCRIVEL_PHP_ENGINE}\"
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/scrivel/loader/libphp8.2.so\" SYMBOLIC)")
endif()
install(DIRECTORY ${dist}/prjzip DESTINATION share/scrivel)
install(DIRECTORY ${dist}/cmps DESTINATION share/scrivel OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/data/scrivel.desktop DESTINATION share/applications)
foreach(size 48 64 128)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/scrivel-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME scrivel.png)
endforeach()

# The Debian package. dpkg-shlibdeps names the packages of the libraries our programs link; the PHP
# engine (loaded by the loader at run time) and Qt's display plugins (loaded by Qt) are named here.
set(CPACK_PACKAGE_NAME scrivel)
set(CPACK_PACKAGE_VENDOR "Scrivel")
set(CPACK_PACKAGE_CONTACT "Scrivel developers <scrivel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IDE for small GUI programs written in PHP")
set(CPACK_PACKAGE_DESCRIPTION "Scrivel designs windows, edits the PHP scripts behind them and builds each project into a program run by the PHP 8.2 engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libphp8.2-embed, qt6-qpa-plugins")
include(CPack)
