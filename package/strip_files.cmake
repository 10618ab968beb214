# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack once the package's files are laid out, before they are packed (and summed): strips
# them as Debian's dh_strip does. CMake's own stripping leaves the compiler's .comment section,
# which lintian reports. The modules, named as shared libraries, keep only the symbols they
# export; the executable keeps none.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    set(options --remove-section=.comment --remove-section=.note)
    if(file MATCHES "\\.so(\\.[0-9]+)*$")
        list(APPEND options --strip-unneeded)
    endif()
    execute_process(COMMAND "${CPACK_BRAMWICK_STRIP}" ${options} "${file}"
        RESULT_VARIABLE stripped ERROR_VARIABLE why)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "strip failed on ${file}: ${why}")
    endif()
endforeach()
