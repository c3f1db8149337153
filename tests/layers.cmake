# The layers below the window hold no widgets, so a program without a window can use them, and
# the command-line tool is one.
#  - layers_check is built from every object of rs_platform, rs_link, rs_serial, rs_freq,
#    rs_radio, rs_records and rs_cli with Qt Core and Qt Serial Port (Qt SQL for records/) only: a widget used anywhere in them
#    fails the build.
#  - What those targets link is checked when the build is configured: no Qt Gui, no Qt Widgets.
#  - layers_no_widgets checks their sources: every Qt header they include is one of Qt Core or
#    Qt Serial Port (or Qt SQL in records/, the only folder that may use it), and each layer
#    includes only the layers below it.
set(RS_CORE_LAYERS rs_platform rs_link rs_serial rs_freq rs_radio rs_records rs_cli)

add_executable(layers_check layers_check.cpp)
foreach(layer ${RS_CORE_LAYERS})
  target_sources(layers_check PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_link_libraries(layers_check PRIVATE Qt6::Core Qt6::SerialPort Qt6::Sql)

function(rs_refuse_widget_links target)
  get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
  get_target_property(own ${target} LINK_LIBRARIES)
  foreach(library ${libraries} ${own})
    if(library MATCHES "^Qt6?::(Gui|Widgets|OpenGLWidgets)$")
      message(FATAL_ERROR "${target} links ${library}: only app/ may link widgets")
    endif()
    if(TARGET ${library} AND library MATCHES "^rs_")
      rs_refuse_widget_links(${library})
    endif()
  endforeach()
endfunction()
foreach(layer ${RS_CORE_LAYERS})
  rs_refuse_widget_links(${layer})
endforeach()

get_target_property(RS_QT_CORE_INCLUDES Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(RS_QT_SERIAL_INCLUDES Qt6::SerialPort INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(RS_QT_SQL_INCLUDES Qt6::Sql INTERFACE_INCLUDE_DIRECTORIES)
add_test(NAME layers_no_widgets
         COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
                 "-DQT_INCLUDES=${RS_QT_CORE_INCLUDES};${RS_QT_SERIAL_INCLUDES}"
                 "-DQT_SQL_INCLUDES=${RS_QT_SQL_INCLUDES}"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/layers_check.cmake)
set_tests_properties(layers_no_widgets PROPERTIES LABELS layers)
