# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as `make deb` does and reads it back: the files it installs, its
# licence, its Depends against what those files link, the desktop entries' commands, Debian's
# hardening of its programs, its AppStream description, and lintian. Says "skipped" when the
# Debian tools are not installed.
#   -DBINARY_DIR=<build> -DSOURCE_DIR=<clone> -DSTAGE=<scratch folder>
cmake_minimum_required(VERSION 3.25)
set(id "app.bramwick.Bramwick")
find_program(dpkg_deb dpkg-deb)
find_program(dpkg_query dpkg-query)
find_program(shlibdeps dpkg-shlibdeps)
find_program(lintian lintian)
find_program(objdump objdump)
find_program(readelf readelf)
find_program(buildflags dpkg-buildflags)
find_program(appstreamcli appstreamcli)
if(NOT dpkg_deb OR NOT dpkg_query OR NOT shlibdeps OR NOT lintian OR NOT objdump OR NOT readelf
        OR NOT buildflags OR NOT appstreamcli)
    message("skipped: dpkg-dev, lintian, binutils or appstream is not installed "
        "(scripts/install-deps.sh)")
    return()
endif()

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND cpack -G DEB --config "${BINARY_DIR}/CPackConfig.cmake" -B "${STAGE}"
    WORKING_DIRECTORY "${BINARY_DIR}" RESULT_VARIABLE made OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB packages "${STAGE}/bramwick_*.deb")
list(LENGTH packages count)
if(NOT made EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made no single package:\n${out}")
endif()
set(package "${packages}")
get_filename_component(name "${package}" NAME)
if(NOT name MATCHES "^bramwick_[0-9][^_]*_[a-z0-9]+\\.deb$")
    message(FATAL_ERROR "${name} is not named bramwick_<version>_<arch>.deb")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

# Everything lies under /usr: the program, its modules where it looks for them, the files the
# desktop reads, and Debian's copyright and changelog.
run(${dpkg_deb} --contents "${package}")
set(contents "${out}")
foreach(file IN ITEMS bin/bramwick lib/bramwick/libbramwick_windows.so
        lib/bramwick/libbramwick_pictures.so share/applications/${id}.desktop
        share/icons/hicolor/scalable/apps/${id}.svg share/metainfo/${id}.metainfo.xml
        share/doc/bramwick/copyright share/doc/bramwick/changelog.gz share/man/man1/bramwick.1.gz)
    if(NOT contents MATCHES " \\./usr/${file}\n")
        message(FATAL_ERROR "the package lacks /usr/${file}:\n${contents}")
    endif()
endforeach()
string(REGEX MATCHALL " \\./[^\n]*" paths "${contents}")
foreach(path IN LISTS paths)
    if(NOT path MATCHES "^ \\./(usr/.*)?$" OR path MATCHES "usr/local|${BINARY_DIR}")
        message(FATAL_ERROR "the package installs${path}")
    endif()
endforeach()

# No maintainer scripts: nothing needs doing when it is installed or removed (the modules are
# private, so the loader's cache has no business with them).
run(${dpkg_deb} --info "${package}")
if(out MATCHES "postinst|postrm|preinst|prerm|triggers")
    message(FATAL_ERROR "the package runs scripts:\n${out}")
endif()

set(root "${STAGE}/root")
run(${dpkg_deb} --extract "${package}" "${root}")
file(READ "${root}/usr/share/applications/${id}.desktop" entry)
if(NOT entry MATCHES "\nTryExec=/usr/bin/bramwick\nExec=\"/usr/bin/bramwick\" --window\n")
    message(FATAL_ERROR "the menu entry does not start /usr/bin/bramwick:\n${entry}")
endif()

# Free software under the GPL, version 3 or later, said where Debian and software centres look
# for it, with what the programs embed under other licences.
file(READ "${root}/usr/share/doc/bramwick/copyright" copyright)
foreach(pattern IN ITEMS
        "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "\n\nFiles: \\*\nCopyright: [0-9-]+ the Bramwick developers\nLicense: GPL-3\\+\n"
        "/usr/share/common-licenses/GPL-3\\."
        "\nFiles: usr/lib/bramwick/libbramwick_windows.so\n[^\n]*\n(  [^\n]*\n)*License:[^\n]* Apache-2.0\n"
        "\n\nLicense: Apache-2.0\n")
    if(NOT copyright MATCHES "${pattern}")
        message(FATAL_ERROR "the copyright file lacks ${pattern}:\n${copyright}")
    endif()
endforeach()
file(READ "${root}/usr/share/metainfo/${id}.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<project_license>GPL-3.0-or-later</project_license>")
    message(FATAL_ERROR "the AppStream description names no licence:\n${metainfo}")
endif()

# Where no window could open, the packaged program says its version and licence.
run(${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "${root}/usr/bin/bramwick"
    --version)
if(NOT out MATCHES "^bramwick [0-9][^\n]*\n.*GPL-3.0-or-later")
    message(FATAL_ERROR "bramwick --version says:\n${out}")
endif()
# The program finds its modules where the package put them: comparing a picture with itself
# loads the picture decoders.
file(WRITE "${STAGE}/dot.base64"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")
execute_process(COMMAND base64 --decode INPUT_FILE "${STAGE}/dot.base64"
    OUTPUT_FILE "${STAGE}/dot.png")
file(MAKE_DIRECTORY "${STAGE}/home")
run(${CMAKE_COMMAND} -E env "BRAMWICK_HOME=${STAGE}/home" "${root}/usr/bin/bramwick"
    --picture-pair "${STAGE}/dot.png" "${STAGE}/dot.png")

# The autostart entry Open at Login writes names the program as TryExec: once the package is
# removed, the desktop skips the entry that stays in the user's home.
run(${CMAKE_COMMAND} -E env "BRAMWICK_HOME=${STAGE}/home" "${root}/usr/bin/bramwick"
    --open-at-login on)
file(READ "${STAGE}/home/.config/autostart/${id}.desktop" autostart)
if(NOT autostart MATCHES "\nTryExec=${root}/usr/bin/bramwick\n")
    message(FATAL_ERROR "the autostart entry has no TryExec naming the program:\n${autostart}")
endif()

# Debian's hardening: every compile flag dpkg-buildflags gives with all of it on (but the
# optimisation, the debug information and the folder's prefix map, which the build type and
# the shared compiler cache decide), and in each program: read-only relocations bound at start,
# a position-independent executable, the stack protector and the fortified C functions.
file(READ "${BINARY_DIR}/compile_commands.json" commands)
string(REGEX MATCHALL "\"command\": \"[^\n]*/src/[^\n]*\\.cpp\"" commands "${commands}")
foreach(kind IN ITEMS CPPFLAGS CXXFLAGS)
    run(${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${buildflags} --get ${kind})
    separate_arguments(flags UNIX_COMMAND "${out}")
    list(FILTER flags EXCLUDE REGEX "^-g$|^-O|prefix-map=")
    foreach(flag IN LISTS flags)
        foreach(command IN LISTS commands)
            string(FIND "${command}" " ${flag} " at)
            if(at EQUAL -1)
                message(FATAL_ERROR "compiled without Debian's ${flag}: ${command}")
            endif()
        endforeach()
    endforeach()
endforeach()
foreach(file IN ITEMS bin/bramwick lib/bramwick/libbramwick_windows.so
        lib/bramwick/libbramwick_pictures.so)
    run(${readelf} --wide --dynamic --program-headers --dyn-syms "${root}/usr/${file}")
    foreach(needed IN ITEMS "GNU_RELRO" "\\(FLAGS\\)[^\n]*BIND_NOW" "\\(FLAGS_1\\)[^\n]*NOW"
            " UND __stack_chk_fail" " UND __[a-z_]+_chk")
        if(NOT out MATCHES "${needed}")
            message(FATAL_ERROR "/usr/${file} is not hardened as Debian builds: no ${needed}")
        endif()
    endforeach()
endforeach()
run(${readelf} --file-header "${root}/usr/bin/bramwick")
if(NOT out MATCHES "Type: +DYN")
    message(FATAL_ERROR "/usr/bin/bramwick is not position-independent:\n${out}")
endif()

# What software centres show: valid without a single warning.
run(${appstreamcli} validate --pedantic --no-net "${root}/usr/share/metainfo/${id}.metainfo.xml")
if(out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "appstreamcli warns:\n${out}")
endif()

# Every library the program and its modules link comes with a package named in Depends, and so
# do the ones it opens by name and the tools it runs.
run(${dpkg_deb} --field "${package}" Depends)
string(REGEX REPLACE " *\\([^)]*\\)" "" depends "${out}")
string(REGEX REPLACE "[ \n]" "" depends "${depends}")
string(REPLACE "," ";" depends "${depends}")
foreach(needed IN ITEMS libsquashfs1 procps)
    if(NOT needed IN_LIST depends)
        message(FATAL_ERROR "Depends lacks ${needed}: ${out}")
    endif()
endforeach()
foreach(file IN ITEMS bin/bramwick lib/bramwick/libbramwick_windows.so
        lib/bramwick/libbramwick_pictures.so)
    run(${objdump} -p "${root}/usr/${file}")
    string(REGEX MATCHALL "NEEDED +[^\n]+" linked "${out}")
    foreach(line IN LISTS linked)
        string(REGEX REPLACE "NEEDED +" "" soname "${line}")
        run(${dpkg_query} --search "*/${soname}")
        string(REGEX MATCHALL "(^|\n)[^:\n]+" owners "${out}")
        set(named FALSE)
        foreach(owner IN LISTS owners)
            string(STRIP "${owner}" owner)
            if(owner IN_LIST depends)
                set(named TRUE)
            endif()
        endforeach()
        if(NOT named)
            message(FATAL_ERROR "/usr/${file} links ${soname}, whose package is not in Depends")
        endif()
    endforeach()
endforeach()

# lintian, pedantic: no error and no warning; every tag it still gives is explained in the README.
run(${lintian} -I --pedantic --fail-on error,warning "${package}")
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCHALL "(^|\n)[IPX]: bramwick: [^ \n]+" tags "${out}")
foreach(tag IN LISTS tags)
    string(REGEX REPLACE ".*: " "" tag "${tag}")
    string(FIND "${readme}" "`${tag}`" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "lintian gives ${tag}, which the README does not explain:\n${out}")
    endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
