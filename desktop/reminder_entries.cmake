# Run at install time (install(CODE)): the reminder's autostart entry and
# its systemd user units, naming the executable where this installation
# puts it. Needs PROGRAM (the executable's path), AUTOSTART (the entry's
# installed path), UNITS (the installed folder of the user units) and
# SOURCE (this folder).

# The entry's Exec line is escaped as the menu entry's is.
set(ENTRY "$ENV{DESTDIR}${AUTOSTART}")
set(TEMPLATE "${SOURCE}/it.scadenzario.Scadenzario-promemoria.desktop.in")
include("${SOURCE}/../cmake/desktop_entry.cmake")

# systemd: quoted, backslash and quote escaped, "%" and "$" doubled so that
# neither specifiers nor variables are expanded.
set(_arg "${PROGRAM}")
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\"" "\\\"" _arg "${_arg}")
string(REPLACE "%" "%%" _arg "${_arg}")
string(REPLACE "$" "$$" _arg "${_arg}")
set(SYSTEMD_EXEC "\"${_arg}\"")

set(_units "$ENV{DESTDIR}${UNITS}")
message(STATUS "Installing: ${_units}/scadenzario-promemoria.service")
configure_file("${SOURCE}/scadenzario-promemoria.service.in" "${_units}/scadenzario-promemoria.service" @ONLY)
message(STATUS "Installing: ${_units}/scadenzario-promemoria.timer")
configure_file("${SOURCE}/scadenzario-promemoria.timer" "${_units}/scadenzario-promemoria.timer" COPYONLY)
