# The radio's verbs as a library, against the simulated radio in the test's own process.
if(UNIX)
  radiosetup_test(radio_verbs rs_radio rs_sim)
endif()
# The receive test's levels and their summary, as plain functions.
radiosetup_test(radio_rssi rs_radio)
