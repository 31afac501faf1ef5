# Tests written as scripts register themselves one file a test, named PREFIX.FILE and labelled
# LABEL, with the built program in VINTORAK_BIN. A folder without such files registers none.

# Each *_test.py of the calling folder, run by Debian's Python with tests/support on its
# module path (fake_dc, vintorak_run). Further arguments are NAME=VALUE settings added to the
# environment of every test.
function(vintorak_python_tests prefix label)
  set(environment "VINTORAK_BIN=$<TARGET_FILE:vintorak>" PYTHONDONTWRITEBYTECODE=1
    "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support" ${ARGN})
  file(GLOB drivers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.py)
  foreach(driver IN LISTS drivers)
    get_filename_component(name ${driver} NAME_WE)
    add_test(NAME ${prefix}.${name} COMMAND /usr/bin/python3 ${driver})
    set_tests_properties(${prefix}.${name} PROPERTIES
      LABELS ${label}
      ENVIRONMENT "${environment}")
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
