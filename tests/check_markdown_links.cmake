# Every relative link of the Markdown pages that git tracks in the source
# tree resolves (markdown_links.cmake says how), once the check has found
# exactly the broken links of its own sample pages. Variables: ROOT (the
# source tree), GIT.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/markdown_links.cmake")

set(sample "${CMAKE_CURRENT_LIST_DIR}/data/markdown_links")
pelorin_markdown_broken_links(found "${sample}"
    "${sample}/page.markdown" "${sample}/other.markdown")
set(expected
    "page.markdown:16: missing.txt: no such file"
    "page.markdown:16: sub/missing/: no such file"
    "page.markdown:17: other.markdown#no-such-heading: no such anchor"
    "page.markdown:17: #nowhere: no such anchor"
    "page.markdown:18: ../sample_scan.expected: leads out of the tree"
    "page.markdown:18: other.markdown#A-heading: no such anchor"
    "page.markdown:20: missing-label.txt: no such file")
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n" found "${found}")
    string(REPLACE ";" "\n" expected "${expected}")
    message(FATAL_ERROR "the link check on its sample pages found:\n${found}\n"
                        "where it should find:\n${expected}")
endif()

execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files -- "*.md"
    WORKING_DIRECTORY "${ROOT}" OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${ROOT}")
endif()
string(REPLACE "\n" ";" tracked "${tracked}")
set(pages "")
foreach(page IN LISTS tracked)
    if(NOT page STREQUAL "" AND EXISTS "${ROOT}/${page}")
        list(APPEND pages "${ROOT}/${page}")
    endif()
endforeach()
if(pages STREQUAL "")
    message(FATAL_ERROR "git tracks no Markdown page in ${ROOT}")
endif()
pelorin_markdown_broken_links(broken "${ROOT}" ${pages})
if(NOT broken STREQUAL "")
    string(REPLACE ";" "\n" broken "${broken}")
    message(FATAL_ERROR "broken links:\n${broken}")
endif()
list(LENGTH pages count)
message(STATUS "${count} pages, every relative link resolves")
