# Install layout: headers, both libraries, pkg-config file, CMake package.
# Each file belongs to one component, one package of cmake/packaging.cmake:
# runtime (the shared library), development (what a parser is built with)
# and tool (the tplex tool, its manual page, completion and Vim files).
include(CMakePackageConfigHelpers)

install(DIRECTORY include/tplex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS tplex tplex_static EXPORT tplexTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT tplexTargets NAMESPACE tplex::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tplex COMPONENT development)

configure_package_config_file(cmake/tplexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tplexConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tplex)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tplexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tplexConfig.cmake
  ${PROJECT_BINARY_DIR}/tplexConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tplex COMPONENT development)

# The pkg-config file finds its prefix from its own place (pkg-config's
# ${pcfiledir}), so it stays right when `cmake --install --prefix` installs
# somewhere else than the prefix configured.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TPLEX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TPLEX_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH pc_up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
  set(TPLEX_PC_PREFIX "\${pcfiledir}/${pc_up}")
  set(TPLEX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TPLEX_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(TPLEX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/tplex.pc.in ${PROJECT_BINARY_DIR}/tplex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tplex.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# What the tool's users have beside it on POSIX: the manual page, the bash
# completion where bash-completion looks, and the Vim files where Debian's
# Vim looks (share/vim/vimfiles is on its runtime path).
if(NOT WIN32 AND TPLEX_BUILD_TOOLS)
  install(FILES man/tplex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES completion/tplex.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME tplex COMPONENT tool)
  install(DIRECTORY editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles COMPONENT tool)
endif()
