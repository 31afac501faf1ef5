# Targets compile their sources in batches (CMake's unity build). Most of the time of a small
# file goes into parsing and instantiating what its headers bring (nlohmann/json, which builds its
# whole parser in every file that includes it, Asio and the coroutine machinery, GoogleTest), so a
# batch pays for them once for several files: a clean build of the program's library takes less
# than half the processor time it takes file by file. Batches follow the sorted file list, so
# files of one folder share a batch, and a small batch keeps a change to one file from
# recompiling many.
#
# Within a batch every source is an included file, so GCC's -Wsubobject-linkage (meant for
# headers) fires on each coroutine frame that holds a type of an anonymous namespace; it is off
# for batched targets. A source whose file-local names clash with another's of the same batch, or
# that defines macros before its includes, is kept out of the batches by its folder's
# CMakeLists.txt (SKIP_UNITY_BUILD_INCLUSION).
function(vintorak_unity_batches target size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Test executables: batches of 12. Their own code is not optimized in a Release build (-O0, as in
# the Debug build that CI's sanitizer run compiles them in): most of a test batch's time went into
# optimizing the coroutine and GoogleTest code of the tests themselves, which nobody needs fast,
# while the code under test keeps the build's -O3. Unoptimized, nearly half of a batch's time is
# its headers (GoogleTest, Asio, JSON), so a batch twice as large pays for them half as often: the
# unit tests took a third less processor time in batches of 12 than of 6. Inlining across a batch
# makes GCC 12 report its known false -Wrestrict on plain std::string assignments (GCC bug
# 105651), so that one warning is off for them.
function(vintorak_test_batches target)
  vintorak_unity_batches(${target} 12)
  target_compile_options(${target} PRIVATE -Wno-restrict $<$<CONFIG:Release>:-O0>)
endfunction()
