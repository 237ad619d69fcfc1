# The native module exports the factory and nothing else, and needs no
# shared TinyXML: its own is linked in. Variables: NM, READELF, MODULE.
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
if(NOT lines MATCHES "^[0-9a-f]+ T GetPelorinScanInterface$")
    message(FATAL_ERROR "expected exactly one export, GetPelorinScanInterface; got:\n${symbols}")
endif()

execute_process(COMMAND "${READELF}" -d "${MODULE}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR dynamic MATCHES "tinyxml")
    message(FATAL_ERROR "the module needs a shared TinyXML:\n${dynamic}")
endif()
