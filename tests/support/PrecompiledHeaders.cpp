// The one source of the targets that build the window tests' precompiled
// headers (tests/CMakeLists.txt); it has nothing of its own.
