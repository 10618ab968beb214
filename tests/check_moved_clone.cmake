# SPDX-License-Identifier: GPL-3.0-or-later
# `make run` and `make deb` in a clone that was copied or moved, with the build folder that came
# along: the folder is made afresh, saying so, where CMake alone would refuse it. A build folder
# outside the clone that another clone configured is left as it is. The configuration itself is
# stood in for (CONFIGURE=true), and the Debian packages are taken as installed.
#   -DSOURCE_DIR=<clone> -DSTAGE=<scratch folder>
file(REMOVE_RECURSE "${STAGE}")
set(clone "${STAGE}/moved clone")
file(MAKE_DIRECTORY "${clone}/build" "${clone}/scripts" "${STAGE}/elsewhere")
file(COPY "${SOURCE_DIR}/Makefile" DESTINATION "${clone}")
file(WRITE "${clone}/scripts/install-deps.sh" "#!/bin/sh\n")
file(CHMOD "${clone}/scripts/install-deps.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(configure build expected_status)
    execute_process(COMMAND make -s -C "${clone}" configure CONFIGURE=true "BUILD_DIR=${build}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL expected_status)
        message(FATAL_ERROR "make configure BUILD_DIR=${build} ended with ${status}:\n${out}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

# The build folder the clone carried from its old place.
file(WRITE "${clone}/build/CMakeCache.txt" "CMAKE_HOME_DIRECTORY:INTERNAL=/old/place/clone\n")
configure(build 0)
if(NOT out MATCHES "build was configured for /old/place/clone, not for this folder"
        OR EXISTS "${clone}/build")
    message(FATAL_ERROR "the moved build folder was not made afresh:\n${out}")
endif()

# One configured here is kept.
file(MAKE_DIRECTORY "${clone}/build")
file(REAL_PATH "${clone}" here)
file(WRITE "${clone}/build/CMakeCache.txt" "CMAKE_HOME_DIRECTORY:INTERNAL=${here}\n")
configure(build 0)
if(NOT out STREQUAL "" OR NOT EXISTS "${clone}/build/CMakeCache.txt")
    message(FATAL_ERROR "a build folder of this clone was touched:\n${out}")
endif()

# Another clone's, outside this one: kept, and the run stops with what to do.
file(WRITE "${STAGE}/elsewhere/CMakeCache.txt" "CMAKE_HOME_DIRECTORY:INTERNAL=/another/clone\n")
configure("${STAGE}/elsewhere" 2)
if(NOT out MATCHES "configured for /another/clone.*make clean BUILD_DIR="
        OR NOT EXISTS "${STAGE}/elsewhere/CMakeCache.txt")
    message(FATAL_ERROR "another clone's build folder was not left alone:\n${out}")
endif()
file(REMOVE_RECURSE "${STAGE}")
