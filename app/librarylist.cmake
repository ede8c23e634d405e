# The about page's list of libraries, written from what the program links: every imported target
# in the link closure of the given targets must have a row below (name, version, licence), or the
# configure fails, so a library added to the build cannot be left off the page.

find_package(OpenSSL 3 QUIET)
find_package(nlohmann_json QUIET)
find_package(PkgConfig QUIET)
pkg_check_modules(TESSARO_QRENCODE QUIET libqrencode)
pkg_check_modules(TESSARO_ZBAR QUIET zbar)

# One row per library: the target name pattern, the name shown, the version, the licence, and
# whether it is only headers (nothing of it is linked at run time).
set(TESSARO_LIBRARY_ROWS
    "^Qt6::|Qt|${Qt6_VERSION}|GNU LGPL v3|linked"
    "^QCoro6::|QCoro|${QCoro6_VERSION}|MIT|linked"
    "^OpenSSL::|OpenSSL|${OPENSSL_VERSION}|Apache License 2.0|linked"
    "^ZLIB::|zlib|${ZLIB_VERSION_STRING}|zlib License|linked"
    "^spdlog::|spdlog|${spdlog_VERSION}|MIT|linked"
    "^fmt::|{fmt}|${fmt_VERSION}|MIT|linked"
    "^nlohmann_json::|JSON for Modern C++|${nlohmann_json_VERSION}|MIT|headers"
    "^PkgConfig::QRENCODE$|libqrencode|${TESSARO_QRENCODE_VERSION}|GNU LGPL v2.1|linked"
    "^PkgConfig::ZBAR$|zbar|${TESSARO_ZBAR_VERSION}|GNU LGPL v2.1|linked"
)

# The names a target links, directly and through the targets it links (the project's own and the
# imported ones this directory can see, Qt's excepted).
function(tessaro_link_closure target result)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        # What Qt links is Qt's own business (its wrappers of OpenGL, the C library's threads...).
        if(NOT TARGET ${current} OR current MATCHES "^Qt6::")
            continue()
        endif()
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<" AND NOT link MATCHES "^-")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${result} ${seen} PARENT_SCOPE)
endfunction()

# The system's own run time (the C and C++ libraries, threads, the dynamic loader) is not listed.
function(tessaro_is_runtime name result)
    if(name MATCHES "^(Threads::Threads|pthread|dl|m|rt|stdc\\+\\+)$" OR name MATCHES "^tessaro")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(tessaro_write_library_list output target)
    tessaro_link_closure(${target} closure)
    set(rows)
    foreach(name IN LISTS closure)
        tessaro_is_runtime("${name}" runtime)
        if(runtime OR name STREQUAL target)
            continue()
        endif()
        set(found FALSE)
        foreach(row IN LISTS TESSARO_LIBRARY_ROWS)
            string(REPLACE "|" ";" fields "${row}")
            list(GET fields 0 pattern)
            if(name MATCHES "${pattern}")
                list(GET fields 1 shown)
                list(GET fields 2 version)
                list(GET fields 3 licence)
                list(GET fields 4 kind)
                if(version STREQUAL "")
                    message(FATAL_ERROR "The build does not tell the version of ${shown} (${name}).")
                endif()
                set(entry "        {QStringLiteral(\"${shown}\"), QStringLiteral(\"${version}\"), QStringLiteral(\"${licence}\"), ")
                if(kind STREQUAL "headers")
                    string(APPEND entry "true},")
                else()
                    string(APPEND entry "false},")
                endif()
                if(NOT entry IN_LIST rows)
                    list(APPEND rows "${entry}")
                endif()
                set(found TRUE)
                break()
            endif()
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "${target} links ${name}, which has no row in app/librarylist.cmake: "
                                "add its name, version and licence for the about page.")
        endif()
    endforeach()
    list(SORT rows CASE INSENSITIVE)
    list(JOIN rows "\n" body)
    file(CONFIGURE OUTPUT ${output} CONTENT
"// Written by app/librarylist.cmake from the libraries the program links; do not edit.
#include \"app/librarylist.h\"

std::vector<LinkedLibrary> linkedLibraries() {
    return {
${body}
    };
}
")
endfunction()
