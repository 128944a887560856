# Warnings every target of ours compiles with; kept clean.
add_library(cryvault_warnings INTERFACE)
if(MSVC)
    target_compile_options(cryvault_warnings INTERFACE /W4 /permissive-)
else()
    target_compile_options(cryvault_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
        -Wcast-align -Wimplicit-fallthrough)
endif()
