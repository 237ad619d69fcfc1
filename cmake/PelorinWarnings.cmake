# Compiler warnings for the project's own targets; errors with PELORIN_WERROR.
function(pelorin_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${PELORIN_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-align
            $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast>
            $<$<BOOL:${PELORIN_WERROR}>:-Werror>)
    endif()
endfunction()
