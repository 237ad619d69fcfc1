# Writes the EXAMPLES section of pelorin-rules(1) for help2man: a maintainer's
# round from a feed to an installed file, each command run on the sample
# lists with the output it prints, so that the page shows what the tool does
# now. Variables: TOOL, EXAMPLES (the examples directory), WORK (a directory
# of its own), OUTPUT.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/lib")
foreach(name allow.txt allow-hosts.txt block.txt sensitive.txt phish-domains.txt urls.txt
        expectations.tsv)
    file(COPY "${EXAMPLES}/${name}" DESTINATION "${WORK}")
endforeach()
file(COPY_FILE "${EXAMPLES}/PelorinLib.DAT" "${WORK}/shipped.DAT")
file(COPY_FILE "${EXAMPLES}/PelorinLib.DAT" "${WORK}/lib/PelorinLib.DAT")

# Text as roff shows it unchanged, line by line.
function(roff_verbatim text result)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(page "[EXAMPLES]\n")
# example(WHAT ARG...): WHAT, then the command line and what it prints.
function(example what)
    execute_process(COMMAND "${TOOL}" ${ARGN} WORKING_DIRECTORY "${WORK}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    # 1 is a finding (a change, a failed expectation); worse is a broken example.
    if(NOT status MATCHES "^[01]$")
        message(FATAL_ERROR "pelorin-rules ${ARGN} exited with ${status}:\n${out}")
    endif()
    list(JOIN ARGN " " line)
    roff_verbatim("$ pelorin-rules ${line}\n${out}" shown)
    set(page "${page}.PP\n${what}\n.PP\n.RS 4\n.nf\n${shown}.fi\n.RE\n" PARENT_SCOPE)
endfunction()

example("Read a feed of phishing domains as host entries:"
    import --format domains -o block-hosts.txt phish-domains.txt)
example("Build the rules file from the plain text lists:"
    build --allow allow.txt --allow-hosts allow-hosts.txt --block block.txt
    --block-hosts block-hosts.txt --sensitive sensitive.txt -o PelorinLib.DAT)
example("Check it as the module reads it:" check PelorinLib.DAT)
example("Ask why a URL gets its answer, with the two sensitive entries closest to its host:"
    explain --near=2 PelorinLib.DAT http://exampldbank.com/)
example("Compare it with the file shipped before, on a list of URLs:"
    diff --urls=urls.txt shipped.DAT PelorinLib.DAT)
example("Test it against the answers expected:" test PelorinLib.DAT expectations.tsv)
example("Put it in the module's place, whole:" install PelorinLib.DAT lib/PelorinLib.DAT)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${OUTPUT}" "${page}")
