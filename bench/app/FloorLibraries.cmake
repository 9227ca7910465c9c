# Writes the link options of the launch floor (LaunchFloor.cpp): the shared libraries the client
# executable names (DT_NEEDED), in its order, each linked whether used or not.
#   cmake -DCLIENT=<client executable> -DOUT=<response file> -P FloorLibraries.cmake
execute_process(COMMAND readelf -d ${CLIENT} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${CLIENT}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
set(options "-Wl,--no-as-needed")
foreach(entry ${needed})
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${entry}")
  string(APPEND options "\n-l:${library}")
endforeach()
file(WRITE ${OUT}.new "${options}\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
