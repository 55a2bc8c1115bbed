# The Debian packages, two from one build: plyswap-convert (the command, its
# manual page, bash completion and docs) and plyswap (the window tool, its
# manual page, desktop entry and icon). Each installed file belongs to one
# of two install components, and CPack makes one package of each;
# dpkg-shlibdeps works out each package's dependencies from its own
# programs, so the command's never name the window's libraries.
include(GNUInstallDirs)

set(PLYSWAP_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PLYSWAP_STAGED ${CMAKE_BINARY_DIR}/packaging)
# Debian wants manual pages and changelogs compressed with gzip -9n: the
# strongest compression, and no name or time stamp that would make two builds
# of the same sources differ.
set(PLYSWAP_GZIP gzip -9nf)

# Directories made by the install as Debian expects them, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every manual page carries one date: the day of the version's changelog
# entry, which help2man is given as the build's time and the hand-written
# pages get in the same form ("January 2026").
find_program(PLYSWAP_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
execute_process(COMMAND ${PLYSWAP_PARSECHANGELOG} -l ${PLYSWAP_PACKAGING_DIR}/changelog
                        -STimestamp
                OUTPUT_VARIABLE PLYSWAP_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(PLYSWAP_SAVED_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${PLYSWAP_RELEASE_EPOCH})
string(TIMESTAMP PLYSWAP_MANUAL_DATE "%B %Y" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${PLYSWAP_SAVED_EPOCH}")

# The command's manual page: the options from its --help, by help2man, and
# the rest of the page from packaging/plyswap-convert.h2m.
find_program(PLYSWAP_HELP2MAN help2man REQUIRED)
set(PLYSWAP_CONVERT_H2M ${PLYSWAP_PACKAGING_DIR}/plyswap-convert.h2m)
set(PLYSWAP_CONVERT_MAN ${PLYSWAP_STAGED}/plyswap-convert.1)
add_custom_command(
    OUTPUT ${PLYSWAP_CONVERT_MAN}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PLYSWAP_STAGED}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PLYSWAP_RELEASE_EPOCH}
            ${PLYSWAP_HELP2MAN} --no-info --section=1
            "--name=convert PLY files between ASCII and binary encodings"
            --include=${PLYSWAP_CONVERT_H2M} --output=${PLYSWAP_CONVERT_MAN}
            $<TARGET_FILE:plyswap-convert>
    # The help's own list of exit statuses, and its paragraph on reshaping,
    # which the page's EXIT STATUS and RESHAPING AND MERGING sections say at
    # length: once is enough.
    COMMAND sed -i "/^\\.SS \"Exit status:\"/,/^\\.SH/{/^\\.SH/!d}" ${PLYSWAP_CONVERT_MAN}
    COMMAND sed -i "/^Reshaping: /,/^\\.SH/{/^\\.SH/!d}" ${PLYSWAP_CONVERT_MAN}
    COMMAND ${PLYSWAP_GZIP} --keep ${PLYSWAP_CONVERT_MAN}
    DEPENDS plyswap-convert ${PLYSWAP_CONVERT_H2M}
    VERBATIM)
set(PLYSWAP_STAGED_FILES ${PLYSWAP_CONVERT_MAN}.gz)

# A file of packaging/ copied and compressed into the staging folder.
function(plyswap_compressed source staged)
    add_custom_command(
        OUTPUT ${staged}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PLYSWAP_STAGED}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
        COMMAND ${PLYSWAP_GZIP} ${staged}
        DEPENDS ${source}
        VERBATIM)
    set(PLYSWAP_STAGED_FILES ${PLYSWAP_STAGED_FILES} ${staged}.gz PARENT_SCOPE)
endfunction()
# The version has no Debian revision, so the packages are native ones, whose
# changelog is changelog.gz.
plyswap_compressed(${PLYSWAP_PACKAGING_DIR}/changelog ${PLYSWAP_STAGED}/changelog)
# The window tool's pages, with the version and the date filled in.
foreach(page plyswap plyswap-headless)
    configure_file(${PLYSWAP_PACKAGING_DIR}/${page}.1 ${PLYSWAP_STAGED}/${page}.1.in @ONLY)
    plyswap_compressed(${PLYSWAP_STAGED}/${page}.1.in ${PLYSWAP_STAGED}/${page}.1)
endforeach()
add_custom_target(plyswap_package_files ALL DEPENDS ${PLYSWAP_STAGED_FILES})

# Each package's docs folder: the copyright in Debian's machine-readable
# form and the changelog.
function(plyswap_package_docs component package)
    set(docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
    install(FILES ${PLYSWAP_PACKAGING_DIR}/copyright ${PLYSWAP_STAGED}/changelog.gz
            DESTINATION ${docs} COMPONENT ${component})
endfunction()

# A program, stripped when the package is made (CPACK_STRIP_FILES) and then,
# as Debian's own packaging tools do, rid of the compiler's notes that
# nothing needs at run time.
function(plyswap_install_program target component)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                        --remove-section=.note \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()

plyswap_install_program(plyswap-convert convert)
install(FILES ${PLYSWAP_CONVERT_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT convert)
# Its bash completion, where bash-completion looks for a command's own.
install(FILES ${PLYSWAP_PACKAGING_DIR}/plyswap-convert.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME plyswap-convert
        COMPONENT convert)
plyswap_package_docs(convert plyswap-convert)
set(PLYSWAP_PACKAGE_COMPONENTS convert)

if(PLYSWAP_WINDOW)
    plyswap_install_program(plyswap window)
    plyswap_install_program(plyswap-headless window)
    install(FILES ${PLYSWAP_STAGED}/plyswap.1.gz ${PLYSWAP_STAGED}/plyswap-headless.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
    install(FILES ${PLYSWAP_PACKAGING_DIR}/plyswap.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
    install(FILES ${PLYSWAP_PACKAGING_DIR}/plyswap.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
    plyswap_package_docs(window plyswap)
    install(FILES ${PLYSWAP_PACKAGING_DIR}/plyswap.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME plyswap
            COMPONENT window)
    list(APPEND PLYSWAP_PACKAGE_COMPONENTS window)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${PLYSWAP_PACKAGE_COMPONENTS})
set(CPACK_PACKAGE_NAME plyswap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "plyswap maintainers <maintainers@plyswap.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "plyswap maintainers <maintainers@plyswap.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_CONVERT_PACKAGE_NAME plyswap-convert)
set(CPACK_DEBIAN_CONVERT_DESCRIPTION
    "convert PLY mesh files between ASCII and binary encodings
plyswap-convert rewrites PLY files, for scripts and pipelines, as ASCII or
as binary in either byte order: the fixed vertex and face records of the
plyswap window tool and any layout a header declares (normals, doubles,
colours, point clouds, other elements, lists).
.
A file that cannot be converted is refused and nothing is written; the
output is written whole or not at all, and a file converted in place keeps
its permissions, owner, extended attributes and links. It needs no display
and installs no graphical libraries.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME plyswap)
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS plyswap-convert)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "binary PLY byte-order converter in a text console window
plyswap is a desktop tool showing a text console of 80 columns and 25 rows
in a window: it asks for the PLY file to read and the file to write,
converts the one into the other with the opposite byte order and reports
what it found.
.
It needs an X display; plyswap-headless, in this package too, runs the same
program from a script without one. The same conversions from scripts and
pipelines are in the plyswap-convert package.")

include(CPack)
