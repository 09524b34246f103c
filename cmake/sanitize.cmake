# tessaly_sanitize(target): AddressSanitizer and UndefinedBehaviorSanitizer when TESSALY_SANITIZE is on.
function(tessaly_sanitize target)
  if(TESSALY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
