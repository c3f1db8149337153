# Desktop integration files and the Debian package. Plain shell checks, each skipped (exit 77)
# with a message naming the missing tool where a validator or dpkg-dev is not installed.
set(RS_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(RS_APP_ID io.github.radiosetup.RadioSetup)

add_test(NAME packaging_desktop_entry
         COMMAND sh ${RS_PACKAGING_DIR}/validate.sh desktop
                 ${RS_PACKAGING_DIR}/${RS_APP_ID}.desktop)
add_test(NAME packaging_metainfo
         COMMAND sh ${RS_PACKAGING_DIR}/validate.sh metainfo
                 ${RS_PACKAGING_DIR}/${RS_APP_ID}.metainfo.xml ${PROJECT_VERSION})

# Packs the built programs, so it needs them: ctest reports it "Not Run" before they exist.
add_test(NAME packaging_deb
         COMMAND sh ${RS_PACKAGING_DIR}/check-deb.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
                 ${CMAKE_BINARY_DIR}/test-output/packaging-deb ${PROJECT_VERSION})
set_tests_properties(packaging_deb PROPERTIES
  REQUIRED_FILES "$<TARGET_FILE:radiosetup>;$<TARGET_FILE:radiosim>"
  TIMEOUT 300)

set_tests_properties(packaging_desktop_entry packaging_metainfo packaging_deb PROPERTIES
  SKIP_RETURN_CODE 77
  LABELS packaging)
