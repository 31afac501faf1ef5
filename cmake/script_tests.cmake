# Tests written as scripts register themselves one file a test, named PREFIX.FILE and labelled
# LABEL (Python's may go one test method an entry), with the built program in VINTORAK_BIN. A
# folder without such files registers none.

# Each *_test.py of the calling folder, run by Debian's Python with tests/support on its
# module path (fake_dc, vintorak_run). Further arguments are NAME=VALUE settings added to the
# environment of every test. With EACH_TEST, every test method is its own ctest entry,
# PREFIX.FILE.CLASS.METHOD, listed when CMake configures (and again when a driver changes), so
# that a long file is not one long entry and ctest runs its tests side by side; a driver that
# cannot be listed stays one entry, whose run shows why.
function(vintorak_python_tests prefix label)
  cmake_parse_arguments(PARSE_ARGV 2 arg EACH_TEST "" "")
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
    endif()
    foreach(test IN LISTS tests)
      add_test(NAME ${prefix}.${name}.${test} COMMAND /usr/bin/python3 ${driver} ${test})
      set_tests_properties(${prefix}.${name}.${test} PROPERTIES LABELS ${label}
        ENVIRONMENT "${environment}")
    endforeach()
  endforeach()
endfunction()

# Each *.test.mjs of the calling folder, run by Node's test runner from the repository root,
# so the pinned packages of node_modules resolve; tests/support/fake_dc.mjs starts the fake
# data center.
function(vintorak_node_tests prefix label)
  find_program(NODE_EXECUTABLE node REQUIRED)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.test.mjs)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    string(REGEX REPLACE "\\.test\\.mjs$" "" name ${name})
    add_test(NAME ${prefix}.${name} COMMAND ${NODE_EXECUTABLE} --test ${file}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${prefix}.${name} PROPERTIES
      LABELS ${label} TIMEOUT 120
      ENVIRONMENT "VINTORAK_BIN=$<TARGET_FILE:vintorak>")
  endforeach()
endfunction()
