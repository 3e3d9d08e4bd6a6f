# The Windows build: the three programs with their resources, laid out in one
# folder (programs at the top, the bundled library in library\), packed as a
# ZIP and as an NSIS installer. Included from the top CMakeLists.txt.

# The game is a window program, so starting it opens no console; the checker and
# the runner stay console programs.
set_target_properties(vextrel PROPERTIES WIN32_EXECUTABLE ON)
# The program's own main, which takes its arguments from the wide command line,
# in place of the one SDL would put before it.
target_compile_definitions(vextrel PRIVATE SDL_MAIN_HANDLED)

set(windows_dist ${PROJECT_SOURCE_DIR}/dist/windows)
set(windows_icon ${PROJECT_BINARY_DIR}/vextrel.ico)
add_custom_command(
  OUTPUT ${windows_icon}
  COMMAND icongen ico ${windows_icon}
  DEPENDS icongen
  COMMENT "Drawing the Windows icon")

configure_file(${windows_dist}/vextrel.manifest ${PROJECT_BINARY_DIR}/vextrel.manifest @ONLY)
set(manifest ${PROJECT_BINARY_DIR}/vextrel.manifest)
foreach(program vextrel vextrel-check vextrel-headless)
  set(icon_resource "")
  if(program STREQUAL "vextrel")
    set(description "Vextrel, the word-guessing game")
    set(icon_resource "1 ICON \"${windows_icon}\"")
  elseif(program STREQUAL "vextrel-check")
    set(description "Vextrel phrase library checker")
  else()
    set(description "Vextrel headless runner")
  endif()
  set(resource ${PROJECT_BINARY_DIR}/${program}.rc)
  configure_file(${windows_dist}/program.rc.in ${resource} @ONLY)
  target_sources(${program} PRIVATE ${resource})
  set_property(SOURCE ${resource} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
endforeach()
set_property(SOURCE ${PROJECT_BINARY_DIR}/vextrel.rc APPEND PROPERTY OBJECT_DEPENDS ${windows_icon})

install(DIRECTORY data/ DESTINATION ${VEXTREL_BUNDLED_DIR} PATTERN ".*" EXCLUDE)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES README.md DESTINATION . RENAME README.txt)

# cpack -G ZIP (unzip and play) and cpack -G NSIS (a per-machine installer in
# Program Files, as Windows games install, with a Start menu entry and an
# uninstall entry; the player's own library lives in %APPDATA%\Vextrel).
set(CPACK_PACKAGE_NAME Vextrel)
set(CPACK_PACKAGE_VENDOR "Vextrel maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "word-guessing game with a gallows, for one or two players")
set(CPACK_PACKAGE_FILE_NAME Vextrel-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vextrel)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Vextrel)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_EXECUTABLES vextrel Vextrel)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_PACKAGE_NAME Vextrel)
set(CPACK_NSIS_DISPLAY_NAME Vextrel)
set(CPACK_NSIS_INSTALLED_ICON_NAME vextrel.exe)
set(CPACK_NSIS_MUI_ICON ${windows_icon})
set(CPACK_NSIS_MUI_UNIICON ${windows_icon})
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit Unicode installer for the 64-bit program.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_GENERATOR ZIP NSIS)
include(CPack)
