# Warnings are errors on our own targets; generated code may opt out.
function(vintorak_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()
