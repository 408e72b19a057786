# Part of cmake --install (the end of the top CMakeLists.txt). The desktop
# entries name the installed program folder. The default template is put
# there only when missing: a user who changed it keeps the changes.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(RAVELL_BIN_DIR "${CMAKE_INSTALL_PREFIX}/${RAVELL_INSTALL_FOLDER}")
set(RAVELL_ICON_DIR "${CMAKE_INSTALL_PREFIX}/icons/hicolor/scalable/apps")
foreach(program ravell rvreporter)
  configure_file("${RAVELL_DATA_SOURCE}/applications/${program}.desktop.in"
                 "${RAVELL_STAGING}/${program}.desktop" @ONLY)
endforeach()
file(INSTALL "${RAVELL_STAGING}/ravell.desktop" "${RAVELL_STAGING}/rvreporter.desktop"
     DESTINATION "${prefix}/applications")

set(template "${prefix}/${RAVELL_INSTALL_FOLDER}/rvrtempl.xlsx")
if(NOT EXISTS "${template}")
  message(STATUS "Installing: ${template}")
  file(COPY_FILE "${RAVELL_TEMPLATE}" "${template}")
endif()
