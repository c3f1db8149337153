# radioctl: the request that waits for its answer, the table as plain data, and the program
# itself against the simulated radio.
radiosetup_test(cli_request rs_cli)
radiosetup_test(cli_plan rs_cli rs_channeledits)
if(UNIX)
  foreach(test cli_program cli_apply cli_answers cli_station cli_profile cli_readme cli_language
               cli_check cli_terminal cli_completion cli_records
               cli_window)
    if(test STREQUAL cli_window)
      radiosetup_test(${test} rs_cli rs_app rs_sim)
    elseif(test STREQUAL cli_answers)
      radiosetup_test(${test} rs_cli rs_sim)
    else()
      radiosetup_test(${test} rs_cli)
    endif()
    target_compile_definitions(${test} PRIVATE RADIOCTL_PATH="$<TARGET_FILE:radioctl>"
                                               RADIOSIM_PATH="$<TARGET_FILE:radiosim>"
                                               RADIOSETUP_PATH="$<TARGET_FILE:radiosetup>"
                                               README_PATH="${CMAKE_SOURCE_DIR}/README.md"
                                               BUILD_DIR="${CMAKE_BINARY_DIR}"
                                               MANUAL_PATH="${CMAKE_SOURCE_DIR}/packaging/radioctl.1"
                                               COMPLETION_DIR="${CMAKE_SOURCE_DIR}/packaging/completion")
    add_dependencies(${test} radioctl radiosim radiosetup)
  endforeach()
endif()

# The files a person names, as another user would turn them against the user (a small file
# system of its own and a second user: parts are skipped without root).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  radiosetup_test(cli_files rs_cli)
  target_compile_definitions(cli_files PRIVATE RADIOCTL_PATH="$<TARGET_FILE:radioctl>"
                                               RADIOSIM_PATH="$<TARGET_FILE:radiosim>")
  add_dependencies(cli_files radioctl radiosim)
endif()

# radioctl, both manual pages and radioctl's shell completion are installed beside the window
# (zsh's under site-functions, as for any prefix but the system's own /usr).
add_test(NAME cli_install
         COMMAND sh -c "rm -rf \"$1\" && \"$0\" --install \"$2\" --prefix \"$1\" >/dev/null && \
                 test -x \"$1/bin/radioctl\" && test -x \"$1/bin/radiosetup\" && \
                 test -f \"$1/share/man/man1/radioctl.1\" && test -f \"$1/share/man/man1/radiosetup.1\" && \
                 test -f \"$1/share/bash-completion/completions/radioctl\" && \
                 test -f \"$1/share/zsh/site-functions/_radioctl\" && \
                 test -f \"$1/share/fish/vendor_completions.d/radioctl.fish\""
                 ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}/test-output/cli-install ${CMAKE_BINARY_DIR})
set_tests_properties(cli_install PROPERTIES
  REQUIRED_FILES "$<TARGET_FILE:radioctl>;$<TARGET_FILE:radiosetup>;$<TARGET_FILE:radiosim>")
