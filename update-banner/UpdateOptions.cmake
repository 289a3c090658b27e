# The update options checked when the build is configured: a copy given a
# feed address must also carry the key its packages are signed with, or it
# would fetch and offer updates that it can never verify. No feed at all is
# the distribution's build and needs no key.
#
# Included by update-banner/CMakeLists.txt; also runs as a script
# (cmake -DFEED=... -DKEY=... -P UpdateOptions.cmake) for its test.

function(vellumet_check_update_options feed key)
    string(STRIP "${feed}" feed)
    string(STRIP "${key}" key)
    if(feed STREQUAL "")
        return()
    endif()
    if(key STREQUAL "")
        message(FATAL_ERROR
            "VELLUMET_UPDATE_FEED_URL is set but VELLUMET_UPDATE_PUBLIC_KEY is not: a build "
            "with an update feed needs the base64 of the 32-byte Ed25519 public key that signs "
            "its packages.")
    endif()
    # 32 bytes in base64 as an encoder writes them: 43 characters, the last
    # carrying 4 bits (so one of 16), then one "=".
    string(LENGTH "${key}" length)
    string(REGEX MATCH "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$" well_formed "${key}")
    if(NOT length EQUAL 44)
        set(well_formed "")
    endif()
    if(NOT well_formed)
        message(FATAL_ERROR
            "VELLUMET_UPDATE_PUBLIC_KEY is not the base64 of a 32-byte Ed25519 public key "
            "(44 characters ending in \"=\"), so no update package could be verified.")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
    vellumet_check_update_options("${FEED}" "${KEY}")
endif()
