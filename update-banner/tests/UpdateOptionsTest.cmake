# Configure-time refusal of a feed without a usable key: each case runs the
# check as a script and its outcome becomes one comparable line.
# cmake -DCHECK=<path of UpdateOptions.cmake> -P UpdateOptionsTest.cmake
cmake_minimum_required(VERSION 3.25)

# The bytes 1 to 32.
set(good_key "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=")
# name | feed | key | expected outcome
set(cases
    "noFeedNoKey||| accepted"
    "noFeedWithKey||${good_key}| accepted"
    "feedAndKey|https://updates.example/feed.json|${good_key}| accepted"
    "feedWithoutKey|https://updates.example/feed.json|| refused: VELLUMET_UPDATE_PUBLIC_KEY is not set"
    "feedWithBlankKey|https://updates.example/feed.json|   | refused: VELLUMET_UPDATE_PUBLIC_KEY is not set"
    "shortKey|https://updates.example/feed.json|AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHw==| refused: not the base64"
    "notBase64|https://updates.example/feed.json|AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRob!B0eHyA=| refused: not the base64"
    "strayBits|https://updates.example/feed.json|AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyB=| refused: not the base64")

set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 feed)
    list(GET fields 2 key)
    list(GET fields 3 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} "-DFEED=${feed}" "-DKEY=${key}" -P ${CHECK}
                    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    string(REGEX REPLACE "[ \n]+" " " error "${error}")
    if(result EQUAL 0)
        set(outcome " accepted")
    elseif(error MATCHES "VELLUMET_UPDATE_FEED_URL is set but VELLUMET_UPDATE_PUBLIC_KEY is not")
        set(outcome " refused: VELLUMET_UPDATE_PUBLIC_KEY is not set")
    elseif(error MATCHES "VELLUMET_UPDATE_PUBLIC_KEY is not the base64")
        set(outcome " refused: not the base64")
    else()
        set(outcome " failed otherwise: ${error}")
    endif()
    if(NOT outcome STREQUAL expected)
        string(APPEND failures "\n  ${name}: expected${expected}, got${outcome}")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "update options:${failures}")
endif()
