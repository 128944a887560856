# Precompiled Qt headers. Most of a window source's compile time goes to
# parsing Qt's headers, the same ones in every file; a library parses them
# once. Off with -DCRYVAULT_PRECOMPILED_HEADERS=OFF (a build that checks that
# every file names its own includes should turn it off).
option(CRYVAULT_PRECOMPILED_HEADERS "Precompile Qt's headers for the Qt libraries and the window tests" ON)

# cryvault_precompile_headers(TARGET HEADER...): TARGET's sources see HEADER...
# precompiled, if the option is on.
function(cryvault_precompile_headers target)
    if(CRYVAULT_PRECOMPILED_HEADERS AND TARGET ${target})
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()
