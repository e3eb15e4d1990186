# Run at install time (install(CODE)): the reminder's autostart entry and
# its systemd user units, naming the executable where this installation
# puts it. Needs PROGRAM (the executable's path), SHARE (the installed
# share/ folder) and SOURCE (this folder).

# Desktop entry: the path quoted as one argument, with the characters the
# quoting rules reserve escaped, then the string escapes on top ("\\\\" for
# one backslash), and "%" doubled as the field codes want.
set(_arg "${PROGRAM}")
string(REPLACE "\\" "\\\\\\\\" _arg "${_arg}")
string(REPLACE "\"" "\\\\\"" _arg "${_arg}")
string(REPLACE "`" "\\\\`" _arg "${_arg}")
string(REPLACE "$" "\\\\$" _arg "${_arg}")
string(REPLACE "%" "%%" _arg "${_arg}")
set(EXEC "\"${_arg}\"")

# systemd: quoted, backslash and quote escaped, "%" and "$" doubled so that
# neither specifiers nor variables are expanded.
set(_arg "${PROGRAM}")
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\"" "\\\"" _arg "${_arg}")
string(REPLACE "%" "%%" _arg "${_arg}")
string(REPLACE "$" "$$" _arg "${_arg}")
set(SYSTEMD_EXEC "\"${_arg}\"")

set(_autostart "$ENV{DESTDIR}${SHARE}/autostart/it.scadenzario.Scadenzario-promemoria.desktop")
set(_units "$ENV{DESTDIR}${SHARE}/systemd/user")
message(STATUS "Installing: ${_autostart}")
configure_file("${SOURCE}/it.scadenzario.Scadenzario-promemoria.desktop.in" "${_autostart}" @ONLY)
message(STATUS "Installing: ${_units}/scadenzario-promemoria.service")
configure_file("${SOURCE}/scadenzario-promemoria.service.in" "${_units}/scadenzario-promemoria.service" @ONLY)
message(STATUS "Installing: ${_units}/scadenzario-promemoria.timer")
configure_file("${SOURCE}/scadenzario-promemoria.timer" "${_units}/scadenzario-promemoria.timer" COPYONLY)
