# The desktop package (make dist): the game, its config, a .desktop file, icons drawn by
# make-icon, AppStream metainfo and a man page made from --help, as a .deb through CPack.

# The icon tool: the bundle's web icons and the package's desktop icons.
add_executable(make-icon ${PROJECT_SOURCE_DIR}/tools/make_icon.cpp)

set(app_id org.shoerunner.ShoeRunner)
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(icon_files)
foreach(size 48 64 128 256 512)
  set(icon ${package_dir}/icons/${size}/${app_id}.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/icons/${size}
                     COMMAND make-icon ${size} ${icon}
                     DEPENDS make-icon VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page, from the program's own --help and --version.
find_program(HELP2MAN help2man)
set(man_page ${package_dir}/shoe-runner.6.gz)
if(HELP2MAN)
  add_custom_command(OUTPUT ${man_page}
                     COMMAND ${HELP2MAN} --no-info --section=6 --name "a hyper-casual 3D runner game"
                             --output=${package_dir}/shoe-runner.6 $<TARGET_FILE:shoe-runner>
                     COMMAND gzip -9nf ${package_dir}/shoe-runner.6
                     DEPENDS shoe-runner VERBATIM)
  install(FILES ${man_page} DESTINATION share/man/man6)
else()
  message(STATUS "help2man not found: the package target is left out (tools/install-deps.sh dist)")
endif()

configure_file(${PROJECT_SOURCE_DIR}/deploy/linux/${app_id}.metainfo.xml.in
               ${package_dir}/${app_id}.metainfo.xml @ONLY)
add_custom_target(package-files ALL DEPENDS ${icon_files} $<$<BOOL:${HELP2MAN}>:${man_page}>)

install(FILES ${PROJECT_SOURCE_DIR}/deploy/linux/${app_id}.desktop DESTINATION share/applications)
install(FILES ${package_dir}/${app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/shoe-runner RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION share/doc/shoe-runner)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shoe-runner)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Shoe Runner developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hyper-casual 3D runner game")
set(CPACK_PACKAGE_DESCRIPTION "Steer a runner through the doors that raise the value of its shoe, reach the finish and fill the shoe closet. Plays in a window; the ads come from a simulated network.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Shoe Runner developers <shoe-runner@users.noreply.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font the screen is drawn in and the GL library SDL opens; Mesa's drivers for a machine
# without a GL driver of its own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(CPack)
