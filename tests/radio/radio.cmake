# The radio's verbs as a library, and the station's runner, against the simulated radio in the
# test's own process.
if(UNIX)
  radiosetup_test(radio_verbs rs_radio rs_sim)
  radiosetup_test(radio_wirespeed rs_radio rs_sim)
  radiosetup_test(radio_station rs_radio rs_sim)
endif()
radiosetup_test(radio_profile rs_radio)
# A failure in the record's English words.
radiosetup_test(radio_failurewords rs_radio)
# The receive test's levels and their summary, as plain functions.
radiosetup_test(radio_rssi rs_radio)
