# The sanitizer builds' report files (cmake -P; see tests/CMakeLists.txt). In those builds every
# process the tests run (test programs, the stand-in, the Jet helper, the updater and any
# other child) writes its sanitizer reports to files in REPORTS (log_path in the test presets),
# also when the test that started it passes. MODE CLEAR empties the folder before a run; MODE
# CHECK fails, showing them, when it holds any report: a report a test expects goes to a folder
# of that test's own (REPORTS/expected), where the test reads it.
if(NOT REPORTS OR NOT MODE)
  message(FATAL_ERROR "usage: cmake -DREPORTS=<folder> -DMODE=CLEAR|CHECK -P CheckReports.cmake")
endif()
file(MAKE_DIRECTORY ${REPORTS})
file(GLOB _reports LIST_DIRECTORIES false ${REPORTS}/*)
if(MODE STREQUAL "CLEAR")
  if(_reports)
    file(REMOVE ${_reports})
  endif()
  file(REMOVE_RECURSE ${REPORTS}/expected)
  return()
endif()
if(NOT _reports)
  message(STATUS "No sanitizer report in ${REPORTS}")
  return()
endif()
list(LENGTH _reports _count)
set(_text "")
foreach(_r IN LISTS _reports)
  file(READ ${_r} _body LIMIT 30000)
  string(APPEND _text "==== ${_r}\n${_body}\n")
endforeach()
message(FATAL_ERROR "${_count} sanitizer report(s) that no test expects:\n${_text}")
