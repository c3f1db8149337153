# Faults the tool survives: a device that goes away, a port held by another program, a flood of
# noise, line errors, long runs, file saves that fail or are killed, hand-edited files.
# Tests labelled "long" take about a minute each. Tests labelled "soak" run for many minutes;
# ./test.sh leaves them out, run them with: ctest --test-dir build -L soak
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

add_executable(reliability_helper ${RS_TEST_DIR}/reliability_helper.cpp)
target_link_libraries(reliability_helper PRIVATE rs_channeledits)

radiosetup_test(reliability_hangup rs_app rs_sim)
target_compile_definitions(reliability_hangup PRIVATE
  RELIABILITY_HELPER="$<TARGET_FILE:reliability_helper>")
add_dependencies(reliability_hangup reliability_helper)

radiosetup_test(reliability_flood rs_app rs_sim)
set_tests_properties(reliability_flood PROPERTIES LABELS long TIMEOUT 200)

radiosetup_test(reliability_lineerrors rs_app)

# rs_reliability_soak(<name> <test executable> <test function>): the function as a soak test.
# The executable's own entry skips it; this one runs it alone.
function(rs_reliability_soak name executable function)
  add_test(NAME ${name} COMMAND ${executable} ${function})
  # Qt Test ends a test function after 5 minutes unless told otherwise (in ms).
  set_tests_properties(${name} PROPERTIES LABELS soak TIMEOUT 3000
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RADIOSETUP_SOAK=1;QTEST_FUNCTION_TIMEOUT=2900000")
endfunction()

radiosetup_test(reliability_rssilog rs_app rs_sim)
rs_reliability_soak(reliability_rssilog_soak reliability_rssilog tenMinutesInRealTime)

radiosetup_test(reliability_airchange rs_app rs_sim)
rs_reliability_soak(reliability_airchange_soak reliability_airchange thirtyMinutes)

radiosetup_test(reliability_save rs_app)
target_compile_definitions(reliability_save PRIVATE
  RELIABILITY_HELPER="$<TARGET_FILE:reliability_helper>")
add_dependencies(reliability_save reliability_helper)

radiosetup_test(reliability_handedited rs_app)

# Files the user can trust: pastes, unreadable files (tried as another user), FIFOs, devices.
radiosetup_test(reliability_files rs_app)
