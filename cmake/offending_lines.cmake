# Included by the source checks (cmake/check_core.cmake, cmake/check_platform.cmake), which run as
# `cmake -DSOURCE_DIR=<checkout> -P ...`.
#
# offending_lines(<out> <skip> <regex>): the lines of src/**/*.h and src/**/*.cc that match <regex>, as
# "<file>: <line>", in the files whose path below the checkout does not match <skip>.
function(offending_lines out skip regex)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cc")
  set(offences)
  foreach(file IN LISTS files)
    if(file MATCHES "${skip}")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${regex}")
    foreach(line IN LISTS lines)
      list(APPEND offences "${file}: ${line}")
    endforeach()
  endforeach()
  set(${out} "${offences}" PARENT_SCOPE)
endfunction()
