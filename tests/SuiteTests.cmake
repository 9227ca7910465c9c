# Registers a GoogleTest program's cases with CTest one test per suite: each suite runs in one
# process, its cases one after the other. Run by ctest itself (a directory's TEST_INCLUDE_FILES),
# so that the program is asked for its cases when it is run, not when the tree is configured: a
# case added to a source file joins at the next build, like GoogleTest's own discovery.
#
# A test process of the sanitizer builds spends about a third of a second starting and ending
# (mapping the program, registering its globals, the leak check's scan of them) before and after
# the case itself; over a thousand cases that was a tenth of the whole run. A suite's cases share
# one fixture class and what it starts, and each case still sets up and tears down its own.
#
# Set before it is included: TP_SUITE_PROGRAM (the program), TP_SUITE_DIR (where it runs),
# TP_SUITE_LABELS, TP_SUITE_TIMEOUT (seconds the first case may take) and TP_SUITE_MORE_TIMEOUT
# (each further case), TP_SUITE_LIST (the file that keeps the tests made from the program's last
# build).
if(NOT EXISTS "${TP_SUITE_PROGRAM}")
  # Not built (a build of some targets only): say so where its tests would be.
  get_filename_component(tp_program_name "${TP_SUITE_PROGRAM}" NAME)
  add_test("${tp_program_name}_NOT_BUILT" "${TP_SUITE_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${TP_SUITE_LIST}" OR "${TP_SUITE_PROGRAM}" IS_NEWER_THAN "${TP_SUITE_LIST}")
  execute_process(COMMAND "${TP_SUITE_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${TP_SUITE_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE tp_listing
    ERROR_VARIABLE tp_listing_errors
    RESULT_VARIABLE tp_listing_result)
  if(NOT tp_listing_result EQUAL 0)
    message(FATAL_ERROR "${TP_SUITE_PROGRAM} --gtest_list_tests failed (${tp_listing_result}):\n"
      "${tp_listing}${tp_listing_errors}")
  endif()
  get_filename_component(tp_program_name "${TP_SUITE_PROGRAM}" NAME)
  # The listing: a suite's line ("Suite." or "Prefix/Suite/0.  # TypeParam = ...") then its cases,
  # each indented. Other lines (the test main's greeting) name no suite.
  string(REPLACE ";" "\\;" tp_listing "${tp_listing}")
  string(REPLACE "\n" ";" tp_lines "${tp_listing}")
  set(tp_suite "")
  set(tp_suites "")
  foreach(tp_line IN LISTS tp_lines)
    if(tp_line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
      set(tp_suite "${CMAKE_MATCH_1}")
      list(APPEND tp_suites "${tp_suite}")
      set(tp_cases_${tp_suite} 0)
    elseif(tp_suite AND tp_line MATCHES "^  [A-Za-z0-9_/]")
      math(EXPR tp_cases_${tp_suite} "${tp_cases_${tp_suite}} + 1")
    endif()
  endforeach()
  set(tp_out "")
  foreach(tp_suite IN LISTS tp_suites)
    # The program's name first: two programs may hold suites of one name.
    set(tp_name "${tp_program_name}.${tp_suite}")
    # A hung case ends its suite's run: a case may take what it could when it ran alone, and the
    # cases after the first share the process that is already up and the slack of the first.
    math(EXPR tp_timeout "${TP_SUITE_TIMEOUT} + ${TP_SUITE_MORE_TIMEOUT} * (${tp_cases_${tp_suite}} - 1)")
    # COST: until ctest has timed a run of its own, the suites with the most cases start first, so
    # that the longest are not left to run alone at the end.
    string(APPEND tp_out
      "add_test([==[${tp_name}]==] [==[${TP_SUITE_PROGRAM}]==] [==[--gtest_filter=${tp_suite}.*]==])\n"
      "set_tests_properties([==[${tp_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TP_SUITE_DIR}]==]"
      " TIMEOUT ${tp_timeout} COST ${tp_cases_${tp_suite}} LABELS [==[${TP_SUITE_LABELS}]==])\n")
  endforeach()
  file(WRITE "${TP_SUITE_LIST}" "${tp_out}")
endif()
include("${TP_SUITE_LIST}")
