# Release packages with CPack, from a build's install components
# (cmake/install.cmake):
#
#   Debian (cpack -G DEB in a build configured with -DCMAKE_INSTALL_PREFIX=/usr):
#     libtplex1     runtime      the shared library (libtplex.so.1)
#     libtplex-dev  development  headers, libtplex.so, libtplex.a, pkg-config
#                                and CMake package files
#     tplex         tool         the tool, its manual page, bash completion
#                                and Vim files
#   The usual split of a C library: a program built against libtplex-dev
#   needs only libtplex1 at run time, and the tool (linked with the static
#   archive) needs neither, so each is installed alone where it is wanted.
#
#   Windows (cpack -G ZIP in a MinGW-w64 build): one archive with tplex.dll,
#   tplex.exe, the headers, the MinGW import library libtplex.dll.a, the
#   static archive, tplex.def and tplex.lib, an import library in
#   Microsoft's format made from the .def file, README.md and LICENSE.
set(CPACK_PACKAGE_NAME tplex)
set(CPACK_PACKAGE_VENDOR "the tplex developers")
set(CPACK_PACKAGE_CONTACT "the tplex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  # The .def file of the DLL's exports, as the linker writes it, and an
  # import library for Microsoft's linker made from it. LLVM's dlltool writes
  # Microsoft's own short import format, which link.exe also takes for an
  # image with safe exception handlers (/SAFESEH, Visual Studio's default for
  # 32-bit x86); GNU dlltool's objects are refused there, so it is only the
  # fallback.
  target_link_options(tplex PRIVATE "LINKER:--output-def,${PROJECT_BINARY_DIR}/tplex.def")
  find_program(TPLEX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(tplex_machine i386)
  else()
    set(tplex_machine i386:x86-64)
  endif()
  if(TPLEX_LLVM_DLLTOOL)
    set(tplex_dlltool ${TPLEX_LLVM_DLLTOOL} -m ${tplex_machine})
  else()
    string(REGEX REPLACE "-gcc(-posix)?$" "-dlltool" tplex_dlltool_name "${CMAKE_C_COMPILER}")
    find_program(TPLEX_DLLTOOL NAMES ${tplex_dlltool_name} dlltool REQUIRED)
    set(tplex_dlltool ${TPLEX_DLLTOOL})
    message(STATUS "llvm-dlltool not found: tplex.lib made with GNU dlltool will not link with /SAFESEH")
  endif()
  add_custom_command(TARGET tplex POST_BUILD
    COMMAND ${tplex_dlltool} -d ${PROJECT_BINARY_DIR}/tplex.def -D tplex.dll
            -l ${PROJECT_BINARY_DIR}/tplex.lib
    COMMENT "Writing tplex.lib, the import library for Microsoft's linker")
  install(FILES ${PROJECT_BINARY_DIR}/tplex.def ${PROJECT_BINARY_DIR}/tplex.lib
    DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(FILES README.md LICENSE DESTINATION . COMPONENT development)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME tplex-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME tplex-${PROJECT_VERSION}-win64)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_COMPONENTS_ALL runtime development tool)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  # Debian asks for the licence as each package's copyright file.
  foreach(component_package runtime:libtplex1 development:libtplex-dev tool:tplex)
    string(REPLACE ":" ";" pair ${component_package})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright
      COMPONENT ${component})
  endforeach()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tool)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtplex1)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The shared library:
The lexical analyser of a template compiler for an SDL-style protocol
and state-machine language, loaded by the compiler's parser.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtplex-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtplex1 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files:
Headers, the static archive with the parser services and table output,
and the pkg-config and CMake package files to build a parser with.")
  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tplex)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "The tplex tool:
Shows what the lexer delivers for a template source: tokens, failures as
C compilers print them, the dictionary, make dependencies, the expanded
text. With its manual page, bash completion and Vim files.")
endif()
include(CPack)
