# Window, languages, commands and replies, on in-memory seams.
radiosetup_test(app_commands rs_app)
radiosetup_test(app_window rs_app)
radiosetup_test(app_caretblink rs_app)
radiosetup_test(app_replies rs_app)
radiosetup_test(app_port rs_app)
radiosetup_test(app_detect rs_app)
radiosetup_test(app_airchange rs_app)
radiosetup_test(app_reach rs_app)
radiosetup_test(app_looks rs_app)
radiosetup_test(app_feedback rs_app)
radiosetup_test(app_answers rs_app)
# Keys and accessible names; the names are read from the README's table.
radiosetup_test(app_keys rs_app)
target_compile_definitions(app_keys PRIVATE RS_README="${PROJECT_SOURCE_DIR}/README.md")
radiosetup_test(app_reopen rs_app)
radiosetup_test(app_signal rs_app)
# The tool windows' modules loaded by the window linked as the program is, from the folder that
# holds them (app/CMakeLists.txt).
radiosetup_test(app_modules rs_window)
rs_link_as_program(app_modules)
set_target_properties(app_modules PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(app_modules radiosetup-signal radiosetup-station)
# The same window with no module where it looks.
radiosetup_test(app_modulemissing rs_window)
