# What each shipped Windows binary carries besides its code: a version
# resource, and its debug information in a file of its own (NAME.debug
# beside it, found through a .gnu_debuglink), which the release's
# debug-symbols archive ships. Elsewhere nothing.

if(WIN32)
    enable_language(RC)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(PELORIN_WINDOWS_BITS 64)
else()
    set(PELORIN_WINDOWS_BITS 32)
endif()

# pelorin_windows_binary(TARGET DESCRIPTION): the description is the
# resource's FileDescription, followed by the pointer size.
function(pelorin_windows_binary target description)
    if(NOT WIN32)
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
