# The simulated radio: its pure parts everywhere, its pseudo-terminal and program on Unix.
radiosetup_test(sim_logic rs_sim)
if(UNIX)
  radiosetup_test(sim_line rs_sim)
  radiosetup_test(sim_faults rs_sim)
  radiosetup_test(sim_program rs_sim)
  target_compile_definitions(sim_program PRIVATE RADIOSIM_PATH="$<TARGET_FILE:radiosim>")
  add_dependencies(sim_program radiosim)
endif()
