# Window, languages, commands and replies, on in-memory seams.
radiosetup_test(link_commands rs_app)
radiosetup_test(app_window rs_app)
radiosetup_test(app_caretblink rs_app)
radiosetup_test(link_replies rs_app)
radiosetup_test(serial_port rs_app)
radiosetup_test(serial_detect rs_app)
radiosetup_test(serial_airchange rs_app)
