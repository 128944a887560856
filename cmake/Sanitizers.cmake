# Flags of the sanitizer builds: any error stops the program.
set(CRYVAULT_SANITIZER_FLAGS
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
