# The Debian package of this build: made with cpack, unpacked and checked
# (tests/package/check_deb.sh). Needs dpkg-deb.
find_program(BATRUN_DPKG_DEB dpkg-deb)
if(CMAKE_CROSSCOMPILING)
  batrun_test_left_out(package.deb "a cross build's package holds a program of its target")
elseif(BATRUN_DPKG_DEB)
  add_test(NAME package.deb COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_deb.sh
                                    ${CMAKE_BINARY_DIR})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
else()
  batrun_test_left_out(package.deb "needs dpkg-deb")
endif()
