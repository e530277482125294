# cmake -DIN=file -DOUT=file [-DSECTION=heading] [-DTITLE=line] -P windows_text.cmake
#
# Writes a text file as a Windows user reads it: CR LF line ends (Notepad before Windows 10 shows
# a file of bare LFs as one line). SECTION takes only the Markdown part under "## SECTION", up to
# the next heading of that level; TITLE comes first, followed by an empty line.
file(READ "${IN}" text)
if(DEFINED SECTION)
    string(FIND "${text}" "\n## ${SECTION}\n" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "${IN} has no section \"## ${SECTION}\"")
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "\n## " end)
    if(NOT end EQUAL -1)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${text}" 0 ${end} text)
    endif()
endif()
if(DEFINED TITLE)
    set(text "${TITLE}\n\n${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
