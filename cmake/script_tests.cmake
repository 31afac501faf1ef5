# Tests written as scripts register themselves one file a test, named PREFIX.FILE and labelled
# LABEL (Python's may go one test method an entry), with the built program in VINTORAK_BIN. A
# folder without such files registers none.

# Declares what the entries TESTS cost. TIMEOUT: the seconds after which ctest ends one; it is also
# passed to the entry as VINTORAK_TEST_TIMEOUT, from which its waits take their one budget
# (tests/support/test_budget.py and .mjs), so that a hang fails naming what it waited for before
# ctest ends it. PROCESSORS (default 1): the cores the entry's processes keep busy on average, so
# that `ctest -j N` runs about N cores' worth of work at once however many heavy entries it meets.
function(vintorak_test_cost)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TIMEOUT;PROCESSORS" "TESTS")
  if(NOT arg_TIMEOUT)
    message(FATAL_ERROR "vintorak_test_cost needs a TIMEOUT")
  endif()
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS 1)
  endif()
  foreach(test IN LISTS arg_TESTS)
    get_test_property(${test} ENVIRONMENT environment)
    if(NOT environment)
      set(environment "")
    endif()
    list(FILTER environment EXCLUDE REGEX "^VINTORAK_TEST_TIMEOUT=")
    list(APPEND environment "VINTORAK_TEST_TIMEOUT=${arg_TIMEOUT}")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT} PROCESSORS ${arg_PROCESSORS}
      ENVIRONMENT "${environment}")
  endforeach()
endfunction()

# Each *_test.py of the calling folder, run by Debian's Python with tests/support on its
# module path (fake_dc, vintorak_run). Further arguments are NAME=VALUE settings added to the
# environment of every test. With EACH_TEST, every test method is its own ctest entry,
# PREFIX.FILE.CLASS.METHOD, listed when CMake configures (and again when a driver changes), so
# that a long file is not one long entry and ctest runs its tests side by side; a driver that
# cannot be listed stays one entry, whose run shows why. TIMEOUT (required) and PROCESSORS
# (default 1) are every entry's cost (vintorak_test_cost); a heavier entry declares its own after.
function(vintorak_python_tests prefix label)
  cmake_parse_arguments(PARSE_ARGV 2 arg EACH_TEST "TIMEOUT;PROCESSORS" "")
  set(python_path "${PROJECT_SOURCE_DIR}/tests/support")
  set(environment "VINTORAK_BIN=$<TARGET_FILE:vintorak>" PYTHONDONTWRITEBYTECODE=1
    "PYTHONPATH=${python_path}" ${arg_UNPARSED_ARGUMENTS})
  file(GLOB drivers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.py)
  foreach(driver IN LISTS drivers)
    get_filename_component(name ${driver} NAME_WE)
    set(tests "")
    if(arg_EACH_TEST)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${driver})
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${python_path}"
          /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/cmake/python_test_ids.py ${driver}
        OUTPUT_VARIABLE listed RESULT_VARIABLE status ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(status EQUAL 0)
        string(REPLACE "\n" ";" tests "${listed}")
      endif()
    endif()
    if(NOT tests)
      add_test(NAME ${prefix}.${name} COMMAND /usr/bin/python3 ${driver})
      set_tests_properties(${prefix}.${name} PROPERTIES LABELS ${label}
        ENVIRONMENT "${environment}")
      vintorak_test_cost(TESTS ${prefix}.${name} TIMEOUT ${arg_TIMEOUT}
        PROCESSORS ${arg_PROCESSORS})
    endif()
    foreach(test IN LISTS tests)
      add_test(NAME ${prefix}.${name}.${test} COMMAND /usr/bin/python3 ${driver} ${test})
      set_tests_properties(${prefix}.${name}.${test} PROPERTIES LABELS ${label}
        ENVIRONMENT "${environment}")
      vintorak_test_cost(TESTS ${prefix}.${name}.${test} TIMEOUT ${arg_TIMEOUT}
        PROCESSORS ${arg_PROCESSORS})
    endforeach()
  endforeach()
endfunction()

# Each *.test.mjs of the calling folder, run by Node's test runner from the repository root,
# so the pinned packages of node_modules resolve; tests/support/fake_dc.mjs starts the fake
# data center. TIMEOUT (required) and PROCESSORS (default 1) as for Python's.
function(vintorak_node_tests prefix label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT;PROCESSORS" "")
  find_program(NODE_EXECUTABLE node REQUIRED)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.test.mjs)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    string(REGEX REPLACE "\\.test\\.mjs$" "" name ${name})
    add_test(NAME ${prefix}.${name} COMMAND ${NODE_EXECUTABLE} --test ${file}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${prefix}.${name} PROPERTIES
      LABELS ${label} ENVIRONMENT "VINTORAK_BIN=$<TARGET_FILE:vintorak>")
    vintorak_test_cost(TESTS ${prefix}.${name} TIMEOUT ${arg_TIMEOUT}
      PROCESSORS ${arg_PROCESSORS})
  endforeach()
endfunction()
