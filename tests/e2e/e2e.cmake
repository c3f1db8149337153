# The window with the real serial device against the simulated radio on a pseudo-terminal.
radiosetup_test(e2e_link rs_app rs_sim)
radiosetup_test(e2e_activities rs_app rs_sim)
radiosetup_test(e2e_freq rs_app rs_sim)
radiosetup_test(e2e_ports rs_app rs_sim)
radiosetup_test(e2e_feedback rs_app rs_sim)
radiosetup_test(e2e_answers rs_app rs_sim)
radiosetup_test(e2e_slowradio rs_app rs_sim)
radiosetup_test(e2e_remember rs_app rs_sim)
radiosetup_test(e2e_profile rs_app rs_sim)
radiosetup_test(e2e_signal rs_app rs_sim)
# The station window with four simulated radios.
radiosetup_test(e2e_station rs_app rs_sim)
# The station window at a bench: sixteen radios, and radios that come and go.
radiosetup_test(e2e_stationbench rs_app rs_sim)
