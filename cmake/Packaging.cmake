# Install rules and the Debian package (cpack -G DEB).
#
# The rules name no build type, so cpack can package whatever build folder it
# runs in: the test build's own binaries, without compiling anything again.
# Installing does not trigger a build either (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY):
# build first, then package, as scripts/package.sh does.

include(GNUInstallDirs)

set(CRYVAULT_APP_ID "org.cryvault.Cryvault")
set(CRYVAULT_HOMEPAGE_URL "https://cryvault.org" CACHE STRING
    "Home page named in the package and its metainfo")
set(CRYVAULT_SCREENSHOT_BASE_URL "${CRYVAULT_HOMEPAGE_URL}/raw/main" CACHE STRING
    "Where the repository's files are served; the metainfo's screenshots are found below it")
set(CRYVAULT_PACKAGE_MAINTAINER "Cryvault developers <maintainers@cryvault.org>" CACHE STRING
    "Maintainer named in the Debian package")

set(packaging_dir "${CMAKE_SOURCE_DIR}/packaging")
set(packaging_out "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${packaging_out}")

# Files the application reads at run time: the repository's resources folder
# plus anything generated into the build folder's share/cryvault.
set(CRYVAULT_DATA_DIR "${CMAKE_INSTALL_DATADIR}/cryvault")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/share/cryvault")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/resources/" DESTINATION "${CRYVAULT_DATA_DIR}")
install(DIRECTORY "${CMAKE_BINARY_DIR}/share/cryvault/" DESTINATION "${CRYVAULT_DATA_DIR}")

install(TARGETS cryvault-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${packaging_dir}/completion/cryvault-cli.bash"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME cryvault-cli)
install(FILES "${packaging_dir}/completion/_cryvault-cli"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")

# Manual pages: scdoc sources, rendered and compressed at build time.
find_program(CRYVAULT_SCDOC scdoc)
find_program(CRYVAULT_GZIP gzip)
set(man_pages cryvault-cli)
if(CRYVAULT_BUILD_GUI)
    list(APPEND man_pages cryvault)
endif()
if(CRYVAULT_SCDOC AND CRYVAULT_GZIP)
    set(man_outputs)
    foreach(page IN LISTS man_pages)
        set(source "${packaging_dir}/${page}.1.scd")
        set(output "${packaging_out}/${page}.1.gz")
        add_custom_command(OUTPUT "${output}"
            COMMAND sh -c "\"$1\" < \"$2\" | \"$3\" -9n > \"$4\"" sh
                    "${CRYVAULT_SCDOC}" "${source}" "${CRYVAULT_GZIP}" "${output}"
            DEPENDS "${source}"
            COMMENT "Rendering the manual page ${page}(1)"
            VERBATIM)
        list(APPEND man_outputs "${output}")
        install(FILES "${output}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    endforeach()
    add_custom_target(cryvault_man_pages ALL DEPENDS ${man_outputs})
else()
    message(STATUS "scdoc or gzip not found: no manual pages (scripts/install-deps.sh installs scdoc)")
endif()

# The package's own documents: copyright and a compressed changelog.
set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/cryvault")
install(FILES "${packaging_dir}/copyright" DESTINATION "${doc_dir}")
if(CRYVAULT_GZIP)
    add_custom_command(OUTPUT "${packaging_out}/changelog.gz"
        COMMAND sh -c "\"$1\" -9n < \"$2\" > \"$3\"" sh
                "${CRYVAULT_GZIP}" "${packaging_dir}/changelog" "${packaging_out}/changelog.gz"
        DEPENDS "${packaging_dir}/changelog"
        VERBATIM)
    add_custom_target(cryvault_package_docs ALL DEPENDS "${packaging_out}/changelog.gz")
    install(FILES "${packaging_out}/changelog.gz" DESTINATION "${doc_dir}")
endif()

if(CRYVAULT_BUILD_GUI)
    install(TARGETS cryvault RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${packaging_dir}/${CRYVAULT_APP_ID}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    configure_file("${packaging_dir}/${CRYVAULT_APP_ID}.metainfo.xml.in"
                   "${packaging_out}/${CRYVAULT_APP_ID}.metainfo.xml" @ONLY)
    install(FILES "${packaging_out}/${CRYVAULT_APP_ID}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    install(FILES "${packaging_dir}/cryvault-mime.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" RENAME cryvault.xml)
    install(FILES "${packaging_dir}/icons/cryvault.svg"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
    install(DIRECTORY "${packaging_dir}/icons/hicolor/"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
endif()

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cryvault)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Cryvault developers")
set(CPACK_PACKAGE_CONTACT "${CRYVAULT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt, decrypt, hash and share text and files")
set(CPACK_PACKAGE_DESCRIPTION
"Cryvault encrypts and decrypts text and files with AES in four modes,
AES-GCM, SPECK, Salsa20 and RSA, and hashes them with SHA-3 and SHAKE.
It keeps a reopenable history of every encryption with its settings and
key, packs encrypted files with their key information into zip packages,
shares them with other copies on the local network and moves files to and
from cloud storage.
.
The package holds the desktop application and cryvault-cli, a command
line that speaks the same formats, for scripts and batch work.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CRYVAULT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt loads its window-system and picture-format plugins (TIFF, TGA, WebP,
# ICNS among the pictures the Select tab lists) at run time, which shlibdeps
# cannot see.
if(CRYVAULT_BUILD_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS rclone)
include(CPack)

# The metainfo's screenshots, taken from the real main window on demand.
if(CRYVAULT_BUILD_GUI)
    add_executable(cryvault_screenshots EXCLUDE_FROM_ALL "${packaging_dir}/screenshots/Screenshots.cpp")
    set_target_properties(cryvault_screenshots PROPERTIES
        AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY "${packaging_out}")
    target_link_libraries(cryvault_screenshots PRIVATE cryvault_widgets cryvault_warnings)
endif()
