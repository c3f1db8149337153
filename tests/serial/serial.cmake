# Opening and closing the port, the detection scan and the air change alone, on the serial
# library without a window.
radiosetup_test(serial_activities rs_serial)
