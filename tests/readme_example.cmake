# The README shows a host example as it is shipped: the file from its first
# #include on, as one C++ block. Variables: README, EXAMPLE.
file(READ "${README}" readme)
file(READ "${EXAMPLE}" example)
string(FIND "${example}" "#include" start)
string(SUBSTRING "${example}" ${start} -1 example)
string(FIND "${readme}" "```cpp\n${example}```\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the README's host example differs from ${EXAMPLE}")
endif()
