# tessaly_warnings(target): the warning set for the project's own code.
function(tessaly_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic
    -Wconversion -Wsign-conversion)
  if(TESSALY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
