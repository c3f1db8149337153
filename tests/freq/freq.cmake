# Frequency table: codec, channel texts, block sequences, configuration file. The texts are the
# window's channel edits (rs_channeledits), without the window.
radiosetup_test(freq_codec rs_freq)
radiosetup_test(freq_table rs_channeledits)
radiosetup_test(freq_blocks rs_channeledits)
radiosetup_test(freq_config rs_channeledits)
