# Frequency table: codec, channel edits, block sequences, configuration file.
radiosetup_test(freq_codec rs_freq)
radiosetup_test(freq_table rs_freq)
radiosetup_test(freq_blocks rs_freq)
radiosetup_test(freq_config rs_freq)
