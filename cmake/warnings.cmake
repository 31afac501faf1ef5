# Warnings are errors on our own targets; generated code may opt out. A compiler newer than the
# one the tree is checked with (Debian 12's GCC) may warn where this one does not:
# VINTORAK_ALLOW_WARNINGS=ON keeps its warnings but lets the build go on.

function(vintorak_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(NOT VINTORAK_ALLOW_WARNINGS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
