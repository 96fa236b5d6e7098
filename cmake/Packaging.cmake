# Installation and the Debian package. From a configured build directory:
#   cpack -G DEB          (or: cmake --build . --target package)
# gives ror-adad_<version>-<release>_<arch>.deb with the programs, the udev
# rule, the desktop entries, the icon, the AppStream metainfo, the server's
# systemd user unit and the man pages.
include(GNUInstallDirs)

set(ROR_APP_ID com.quorvel.RorAdad)
set(ROR_PACKAGE_CONTACT "ROR Adad maintainers <maintainers@users.noreply.c-seed-fb277213.example>")
set(ROR_DEB_RELEASE 1)
# Relative to the prefix: /usr/lib/udev/rules.d in the package. udev does not
# read /usr/local; a build installed there should set /etc/udev/rules.d.
set(ROR_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING "Where the udev rule goes (relative to the prefix)")

foreach(program ror-adad ror-adad-demo ror-adadctl ror-adadctl-demo ror-adadd ror-adadd-demo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Relocations resolved at start and then made read-only, as Debian's
    # hardening asks of installed programs.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
    endif()
  endif()
endforeach()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT (TARGET ror-adad OR TARGET ror-adad-demo))
  return()
endif()

if(TARGET ror-adad)
  install(FILES tools/70-ror-adad.rules DESTINATION ${ROR_UDEV_RULES_DIR})
endif()
# The server's user unit, where systemd looks for the units of packages
# (lib/systemd/user under /usr, and under /usr/local for a build of one's own).
if(TARGET ror-adadd)
  install(FILES packaging/ror-adadd.service DESTINATION lib/systemd/user)
endif()

# The icon: the SVG is the drawing, the PNGs are rendered from it here.
find_package(Qt${ROR_QT_MAJOR} REQUIRED COMPONENTS Svg)
add_executable(ror-iconrender tools/iconrender/iconrender.cpp)
target_link_libraries(ror-iconrender PRIVATE Qt::Gui Qt::Svg)

set(_icon ${PROJECT_SOURCE_DIR}/resources/icons/ror-adad.svg)
set(_share ${PROJECT_BINARY_DIR}/share)
set(_generated)
foreach(size 48 256)
  set(_png ${_share}/icons/${size}/ror-adad.png)
  add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_share}/icons/${size}
      # Qt's offscreen platform keeps memory to the end, which a sanitizer
      # build's leak check would fail the build on.
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:ror-iconrender> ${_icon} ${_png} ${size}
      DEPENDS ror-iconrender ${_icon}
      COMMENT "Rendering the ${size} px icon")
  list(APPEND _generated ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(packaging/${ROR_APP_ID}.metainfo.xml.in ${_share}/${ROR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_share}/${ROR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(TARGET ror-adad)
  install(FILES packaging/${ROR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
if(TARGET ror-adad-demo)
  install(FILES packaging/${ROR_APP_ID}.Demo.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# Man pages, compressed as Debian wants them (-n: no name or time stamp, so
# the package is reproducible); the demos' pages are links to their twins'.
set(_man ${_share}/man1)
set(_man_pages)
set(_pages ror-adad ror-adadctl)
if(TARGET ror-adadd OR TARGET ror-adadd-demo)
  list(APPEND _pages ror-adadd)
endif()
foreach(page ${_pages})
  add_custom_command(OUTPUT ${_man}/${page}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
      COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/${page}.1 > ${_man}/${page}.1.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
      COMMENT "Compressing the man page ${page}.1")
  add_custom_command(OUTPUT ${_man}/${page}-demo.1.gz
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${page}.1.gz ${_man}/${page}-demo.1.gz
      DEPENDS ${_man}/${page}.1.gz)
  list(APPEND _man_pages ${_man}/${page}.1.gz ${_man}/${page}-demo.1.gz)
endforeach()
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What Debian wants in every package's doc folder.
configure_file(packaging/changelog.Debian.in ${_share}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${_share}/changelog.Debian.gz
    COMMAND gzip -9n -c ${_share}/changelog.Debian > ${_share}/changelog.Debian.gz
    DEPENDS ${_share}/changelog.Debian)
install(FILES packaging/copyright ${_share}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(ror-desktop-files ALL DEPENDS ${_generated} ${_man_pages}
                                              ${_share}/changelog.Debian.gz)

set(CPACK_PACKAGE_NAME ror-adad)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_CONTACT ${ROR_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ROR_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "configuration tool for the Zelt audio signal processor
ROR Adad sets up the Zelt multichannel audio signal processor over USB:
crossovers, parametric equalisers, routing, delays, levels, presets and
plugin images, with the frequency response of every filter drawn.
.
The package holds the desktop program, a demo on a virtual processor,
the command line ror-adadctl for scripts, the server ror-adadd that
shares the processor with every front end over JSON-RPC and WebSocket
(with its systemd user unit), and a udev rule that gives the user at the
seat access to the device without root.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
