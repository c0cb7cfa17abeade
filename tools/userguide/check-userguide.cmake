# Checks the rendered user guide: at least 6 pages, and every chapter title
# found in its text.
execute_process(COMMAND ${PDFINFO} ${PDF} OUTPUT_VARIABLE info RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pdfinfo cannot read ${PDF}")
endif()
string(REGEX MATCH "Pages:[ ]+([0-9]+)" found "${info}")
set(pages ${CMAKE_MATCH_1})
if(NOT pages OR pages LESS 6)
    message(FATAL_ERROR "${PDF} has ${pages} pages, expected at least 6")
endif()
execute_process(COMMAND ${PDFTOTEXT} -layout ${PDF} - OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pdftotext cannot read ${PDF}")
endif()
foreach(title
        "1. The rack" "2. The chain header" "3. Programs and banks" "4. The modules" "5. The small buttons"
        "6. The face menu" "7. Moving and removing modules" "8. MIDI learn" "9. Options"
        "10. The tweak overview" "11. Folders and files")
    string(FIND "${text}" "${title}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "chapter title \"${title}\" not found in ${PDF}")
    endif()
endforeach()
message(STATUS "${PDF}: ${pages} pages, every chapter title found")
