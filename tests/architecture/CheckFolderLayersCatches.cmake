# cmake -DCHECK=<CheckFolderLayers.cmake> -DFAULTY=<tree> -P CheckFolderLayersCatches.cmake
#
# The folder check run on a tree with one fault of each kind: it must fail and
# name every fault, and leave the allowed includes alone.
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${FAULTY} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
string(REGEX REPLACE "[ \t\r\n]+" " " report "${report}")
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with faults:\n${report}")
endif()
set(expected
    "src/low/Up.cpp (layer 1) includes high/Local.h (layer 2)"
    "src/peer/Side.cpp (layer 2) includes high/Local.h (layer 2)"
    "src/low/deep/Climb.cpp (layer 1) includes high/Local.h (layer 2)"
    "src/stray has no layer")
foreach(line IN LISTS expected)
    string(FIND "${report}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not reported: ${line}\nreport: ${report}")
    endif()
endforeach()
foreach(allowed "Fine.cpp" "src/low (" "src/high has no layer")
    string(FIND "${report}" "${allowed}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "reported what is allowed: ${allowed}\nreport: ${report}")
    endif()
endforeach()
