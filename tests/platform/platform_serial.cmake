# The port list, the serial device's error texts, and the real serial device on
# pseudo-terminals.
radiosetup_test(platform_serial rs_platform)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  radiosetup_test(platform_serial_device rs_platform)
endif()
