# Run at install time: writes the desktop entry ENTRY from the template
# TEMPLATE for the program at PROGRAM (an absolute path). The template's
# @EXEC@ becomes the program as one argument of an Exec key, whatever the
# path holds (blanks, quotes, $, %, backslashes): in double quotes, with
# ", `, $ and \ escaped, % doubled, then every backslash doubled once more
# for the string value the key is. @PROGRAM@ is the bare path.
string(REPLACE "\\" "\\\\" EXEC "${PROGRAM}")
foreach(_c "\"" "`" "$")
  string(REPLACE "${_c}" "\\${_c}" EXEC "${EXEC}")
endforeach()
string(REPLACE "%" "%%" EXEC "\"${EXEC}\"")
string(REPLACE "\\" "\\\\" EXEC "${EXEC}")
message(STATUS "Installing: ${ENTRY}")
configure_file("${TEMPLATE}" "${ENTRY}" @ONLY)
