# What `cmake --install` puts in place, and the Debian package of it
# (`cpack -G DEB` in the build directory).
include(GNUInstallDirs)

install(TARGETS batrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page, with the version filled in and compressed as Debian has them.
configure_file(${CMAKE_SOURCE_DIR}/docs/batrun.1 ${CMAKE_BINARY_DIR}/batrun.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/batrun.1.gz
                   COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/batrun.1
                   DEPENDS ${CMAKE_BINARY_DIR}/batrun.1)
add_custom_target(batrun_man ALL DEPENDS ${CMAKE_BINARY_DIR}/batrun.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/batrun.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/tools/completions/batrun.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME batrun)
install(FILES ${CMAKE_SOURCE_DIR}/tools/completions/_batrun
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
# The pages keep the tree's layout, so the README's links to docs/ hold.
file(GLOB batrun_docs ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${batrun_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The licence in Debian's machine-readable copyright format.
install(FILES ${CMAKE_SOURCE_DIR}/tools/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME batrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime for compiled batch-style scripts")
set(CPACK_PACKAGE_DESCRIPTION "batrun runs compiled batch-style scripts (byte images of \
messages, variables, loops, programs started through PATH and a console with a menu and \
prompts) as standalone programs, and brings an assembler, a disassembler and a packer for them.")
set(CPACK_PACKAGE_CONTACT "batrun developers <batrun@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# batrun is linked statically: the package depends on nothing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
include(CPack)
