# Compiles through ccache where it is installed, so a rebuild of unchanged
# sources costs nothing, in this folder and in any other clone on the machine:
# paths are hashed relative to the source folder and the build folder's own
# path is left out of the hash. The sloppiness lets ccache cache the sources
# that use a precompiled header (see PrecompiledHeaders.cmake). Off with -DCRYVAULT_COMPILER_CACHE=OFF; a
# launcher given on the command line wins.
option(CRYVAULT_COMPILER_CACHE "Compile through ccache when it is installed" ON)

if(CRYVAULT_COMPILER_CACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(CRYVAULT_CCACHE_PROGRAM ccache)
    if(CRYVAULT_CCACHE_PROGRAM)
        set(CMAKE_CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CRYVAULT_CCACHE_PROGRAM}")
    endif()
endif()
