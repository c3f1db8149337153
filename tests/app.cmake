# Window, languages, commands and replies, on in-memory seams.
radiosetup_test(link_commands rs_app)
radiosetup_test(app_window rs_app)
