# radioctl: the request that waits for its answer, the table as plain data, and the program
# itself against the simulated radio.
radiosetup_test(cli_request rs_cli)
radiosetup_test(cli_plan rs_cli Qt6::Widgets)
if(UNIX)
  foreach(test cli_program cli_apply)
    if(test STREQUAL cli_window)
      radiosetup_test(${test} rs_cli rs_app rs_sim)
    else()
      radiosetup_test(${test} rs_cli)
    endif()
    target_compile_definitions(${test} PRIVATE RADIOCTL_PATH="$<TARGET_FILE:radioctl>"
                                               RADIOSIM_PATH="$<TARGET_FILE:radiosim>")
    add_dependencies(${test} radioctl radiosim)
  endforeach()
endif()
