# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file the repository keeps (C++, Python, shell, CMake, make) names its licence in
# an SPDX line at its top, after a "#!" line where it has one, so a file copied out of the tree
# still says under which terms it may be used.
#   -DSOURCE_DIR=<the repository>
find_package(Git QUIET)
if(NOT GIT_FOUND OR NOT EXISTS "${SOURCE_DIR}/.git")
    message("skipped: not a git clone, so the kept files cannot be listed")
    return()
endif()
execute_process(COMMAND "${GIT_EXECUTABLE}" ls-files
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE files RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message("skipped: git could not list the kept files")
    return()
endif()
string(REPLACE "\n" ";" files "${files}")
set(missing "")
foreach(file IN LISTS files)
    if(NOT file MATCHES "(\\.(cpp|h|py|sh|cmake|map)|CMakeLists\\.txt|Makefile|\\.ci/run|\\.1\\.in)$")
        continue()
    endif()
    if(NOT EXISTS "${SOURCE_DIR}/${file}")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" head LIMIT_COUNT 2)
    if(NOT head MATCHES "SPDX-License-Identifier: GPL-3\\.0-or-later")
        list(APPEND missing "${file}")
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "These files do not begin with the line "
        "\"SPDX-License-Identifier: GPL-3.0-or-later\" (after a #! line):\n  ${missing}")
endif()
