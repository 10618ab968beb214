# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a header that many files read brings in what it only names: the store's header, read
# by every window, without the settings, the JSON library, QFuture or QPromise; the plans of the
# main window and of the tray without the store and without Qt; and no header of the program,
# its tests or its benchmarks includes the settings' header. Each header is preprocessed alone
# with the compile command of one of the program's sources, and a failure names the chain of
# includes that brought the unwanted one. Run with
# cmake -DBINARY_DIR=<build> -DSOURCE_DIR=<repo>/src -P check_light_headers.cmake.
cmake_minimum_required(VERSION 3.25)

# A header, then the parts of a path it may not bring, joined with ",".
set(CHECKS
    store/store.h "nlohmann/json.hpp,/QFuture,/qpromise.h,platform/settings.h"
    mainwindow/main_window_values.h "store/store.h,/qt6/"
    app/gui/tray_values.h "store/store.h,/qt6/")
# A source whose flags reach every header above.
set(REFERENCE app/gui/tray_values.cpp)

# No header reads the settings' header: it brings the JSON library, and a change to it would
# rebuild every file that reads such a header. A header names `class Settings;` instead.
get_filename_component(REPOSITORY "${SOURCE_DIR}" DIRECTORY)
file(GLOB_RECURSE headers "${REPOSITORY}/src/*.h" "${REPOSITORY}/tests/*.h" "${REPOSITORY}/bench/*.h")
set(failures "")
foreach(header IN LISTS headers)
    file(STRINGS "${header}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/settings\\.h[>\"]")
    if(includes)
        file(RELATIVE_PATH shown "${REPOSITORY}" "${header}")
        string(APPEND failures "${shown} includes platform/settings.h\n")
    endif()
endforeach()

file(READ "${BINARY_DIR}/compile_commands.json" database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
set(command "")
foreach(i RANGE ${last})
    string(JSON file GET "${database}" ${i} file)
    if(file STREQUAL "${SOURCE_DIR}/${REFERENCE}")
        string(JSON command GET "${database}" ${i} command)
        string(JSON directory GET "${database}" ${i} directory)
        break()
    endif()
endforeach()
if(NOT command)
    if(failures)
        message(FATAL_ERROR "Headers that bring what they only name (forward-declare it instead):\n"
            "${failures}")
    endif()
    message("skipped: no compile command for ${REFERENCE} (a build without the windows)")
    return()
endif()

# The compiler and its flags, without what names the object, the source and the dependency file.
separate_arguments(arguments UNIX_COMMAND "${command}")
set(flags "")
set(skip FALSE)
foreach(argument IN LISTS arguments)
    if(skip)
        set(skip FALSE)
    elseif(argument MATCHES "^-(o|c|MF|MT)$")
        set(skip TRUE)
    elseif(NOT argument STREQUAL "-MD")
        list(APPEND flags "${argument}")
    endif()
endforeach()

set(probe "${BINARY_DIR}/light_header_probe.cpp")
list(LENGTH CHECKS count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET CHECKS ${i} header)
    list(GET CHECKS ${j} unwanted)
    string(REPLACE "," ";" unwanted "${unwanted}")
    file(WRITE "${probe}" "#include \"${header}\"\n")
    # -H prints every header opened, one dot of depth for each include on the way to it.
    execute_process(COMMAND ${flags} -E -H -o /dev/null "${probe}"
        WORKING_DIRECTORY "${directory}" RESULT_VARIABLE status ERROR_VARIABLE tree)
    if(NOT status EQUAL 0)
        string(APPEND failures "${header} does not compile alone:\n${tree}\n")
        continue()
    endif()
    string(REPLACE ";" "," tree "${tree}")
    string(REPLACE "\n" ";" lines "${tree}")
    set(chain "")
    set(reported "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^(\\.+) (.+)$")
            continue()
        endif()
        string(LENGTH "${CMAKE_MATCH_1}" depth)
        set(path "${CMAKE_MATCH_2}")
        math(EXPR keep "${depth} - 1")
        list(SUBLIST chain 0 ${keep} chain)
        string(REGEX REPLACE "^.*/src/" "" shown "${path}")
        list(APPEND chain "${shown}")
        foreach(part IN LISTS unwanted)
            string(FIND "${path}" "${part}" at)
            if(NOT at EQUAL -1 AND NOT part IN_LIST reported)
                list(APPEND reported "${part}")
                list(JOIN chain " -> " route)
                string(APPEND failures "${header} brings ${part}: ${route}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
file(REMOVE "${probe}")

if(failures)
    message(FATAL_ERROR "Headers that bring what they only name (forward-declare it instead):\n"
        "${failures}")
endif()
