# The record's stores and queries as a library; a real PostgreSQL server started by the tests,
# many stations recording into it at once and an outage half way (label postgres).
radiosetup_test(records_store rs_records)
radiosetup_test(records_finished rs_records)
if(UNIX)
  add_executable(records_feeder records/records_feeder.cpp)
  target_link_libraries(records_feeder PRIVATE rs_records)
  radiosetup_test(records_postgres rs_records)
  target_compile_definitions(records_postgres PRIVATE
    FEEDER_PATH="$<TARGET_FILE:records_feeder>" RADIOCTL_PATH="$<TARGET_FILE:radioctl>"
    RADIOSIM_PATH="$<TARGET_FILE:radiosim>")
  add_dependencies(records_postgres records_feeder radioctl radiosim)
  set_tests_properties(records_postgres PROPERTIES LABELS postgres TIMEOUT 600)
endif()
