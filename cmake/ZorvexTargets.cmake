# zorvex_logic_library(NAME SOURCES ... DEPS ...)
#   A subsystem library without Qt. Qt's headers are not on its include path, so a Qt include
#   in logic code fails to compile.
# zorvex_widget_library(NAME SOURCES ... DEPS ...)
#   A subsystem library of widgets; links Qt Widgets and runs moc.
# zorvex_warnings(TARGET)
#   The project's warnings for the target's own sources; errors with ZORVEX_WARNINGS_AS_ERRORS.
function(zorvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ZORVEX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(_zorvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zorvex_warnings(${name})
endfunction()

function(zorvex_logic_library name)
  _zorvex_library(${name} ${ARGN})
  get_target_property(deps ${name} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep MATCHES "^Qt6::")
      message(FATAL_ERROR "${name} is a logic library and must not link ${dep}")
    endif()
  endforeach()
endfunction()

function(zorvex_widget_library name)
  _zorvex_library(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
endfunction()
