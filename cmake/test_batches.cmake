# Test executables compile their sources in batches (CMake's unity build): most of
# the time of a test file goes into parsing GoogleTest, Asio and the coroutine
# machinery, so a batch parses them once for several files. Batches follow the
# sorted file list, so files of one folder share a batch, and a small batch keeps
# a change to one test from recompiling many.
#
# Inlining across a batch makes GCC 12 report its known false -Wrestrict on plain
# std::string assignments (GCC bug 105651), so that one warning is off for them.
function(vintorak_test_batches target)
  set(size 6)
  if(ARGC GREATER 1)
    set(size ${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  target_compile_options(${target} PRIVATE -Wno-restrict)
endfunction()
