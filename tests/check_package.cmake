# Builds the Debian package as `make deb` does and reads it back: the files it installs, its
# Depends against what those files link, the desktop entry's command, and lintian. Says
# "skipped" when the Debian tools are not installed.
#   -DBINARY_DIR=<build> -DSTAGE=<scratch folder>
cmake_minimum_required(VERSION 3.25)
set(id "app.bramwick.Bramwick")
find_program(dpkg_deb dpkg-deb)
find_program(dpkg_query dpkg-query)
find_program(shlibdeps dpkg-shlibdeps)
find_program(lintian lintian)
find_program(objdump objdump)
if(NOT dpkg_deb OR NOT dpkg_query OR NOT shlibdeps OR NOT lintian OR NOT objdump)
    message("skipped: dpkg-dev, lintian or binutils is not installed (scripts/install-deps.sh)")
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

set(root "${STAGE}/root")
run(${dpkg_deb} --extract "${package}" "${root}")
file(READ "${root}/usr/share/applications/${id}.desktop" entry)
if(NOT entry MATCHES "\nExec=\"/usr/bin/bramwick\" --window\n")
    message(FATAL_ERROR "the menu entry does not start /usr/bin/bramwick:\n${entry}")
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

run(${lintian} --fail-on error "${package}")
file(REMOVE_RECURSE "${STAGE}")
