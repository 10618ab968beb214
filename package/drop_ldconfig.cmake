# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the package it made: takes out the maintainer scripts CPack adds to any package
# with a shared library under /usr/lib. They only run ldconfig, which has nothing to do for the
# modules in /usr/lib/bramwick (the loader's cache never lists that folder), and a package
# without scripts is installed and removed by dpkg alone. Any other script there is kept, and so
# is the package's every file: it is unpacked and packed again as it was, by dpkg-deb.
set(ldconfig_call "#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-deb cannot unpack ${package}")
    endif()
    set(dropped FALSE)
    foreach(script IN ITEMS postinst postrm)
        set(path "${tree}/DEBIAN/${script}")
        if(EXISTS "${path}")
            file(READ "${path}" text)
            if(text MATCHES "^${ldconfig_call}")
                file(REMOVE "${path}")
                set(dropped TRUE)
            endif()
        endif()
    endforeach()
    if(dropped)
        execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
            RESULT_VARIABLE status OUTPUT_QUIET)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dpkg-deb cannot pack ${package} again")
        endif()
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
