# What each shipped binary carries besides its code. On Windows a version
# resource, and its debug information in a file of its own (NAME.debug
# beside it, found through a .gnu_debuglink). On Linux its debug
# information copied into the build-id tree build/.../debug, where gdb finds
# it by the binary's build-id. The release's debug-symbols archive ships
# either.

if(WIN32)
    enable_language(RC)
endif()
# The Linux build-id tree of the shipped binaries' debug information.
set(PELORIN_DEBUG_TREE "${PROJECT_BINARY_DIR}/debug")

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(PELORIN_WINDOWS_BITS 64)
else()
    set(PELORIN_WINDOWS_BITS 32)
endif()

# pelorin_windows_binary(TARGET DESCRIPTION): the description is the
# resource's FileDescription, followed by the pointer size.
function(pelorin_windows_binary target description)
    if(NOT WIN32)
        target_link_options(${target} PRIVATE "LINKER:--build-id=sha1")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DBINARY=$<TARGET_FILE:${target}>"
                "-DTREE=${PELORIN_DEBUG_TREE}" "-DREADELF=${CMAKE_READELF}"
                "-DOBJCOPY=${CMAKE_OBJCOPY}" -P "${PROJECT_SOURCE_DIR}/cmake/PelorinSplitDebug.cmake"
            VERBATIM)
        return()
    endif()
    get_target_property(rc_name ${target} OUTPUT_NAME)
    if(NOT rc_name)
        set(rc_name ${target})
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(rc_file_type VFT_APP)
        set(rc_file_name "${rc_name}${CMAKE_EXECUTABLE_SUFFIX}")
        set(destination "${CMAKE_INSTALL_BINDIR}")
    else()
        set(rc_file_type VFT_DLL)
        set(rc_file_name "${rc_name}${CMAKE_SHARED_MODULE_SUFFIX}")
        set(destination "${PELORIN_INSTALL_MODULEDIR}")
    endif()
    set(rc_description "${description} (${PELORIN_WINDOWS_BITS}-bit)")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc" @ONLY)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")

    # The debug information moves out; the binary keeps its name and CRC.
    set(binary "$<TARGET_FILE:${target}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${binary}" "${binary}.debug"
        COMMAND "${CMAKE_OBJCOPY}" --strip-debug "--add-gnu-debuglink=${binary}.debug" "${binary}"
        VERBATIM)
    install(FILES "${binary}.debug" DESTINATION "${destination}" COMPONENT debug)
endfunction()
