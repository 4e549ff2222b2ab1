# Installs the launcher entry with the program it starts: by its full path,
# so that an entry installed under a prefix that is not on PATH (~/.local
# before the next login) still starts it; by its name alone where it is
# installed in /usr, as the Debian package is. Run by `cmake --install`,
# when the prefix is known; NOCTIVOR_DESKTOP_IN, NOCTIVOR_BINDIR and
# NOCTIVOR_DATADIR come from the install(CODE) before it.
if(IS_ABSOLUTE "${NOCTIVOR_BINDIR}")
  set(program "${NOCTIVOR_BINDIR}/noctivor")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${NOCTIVOR_BINDIR}/noctivor")
endif()
if(program STREQUAL "/usr/bin/noctivor")
  set(NOCTIVOR_EXEC "noctivor")
elseif(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(NOCTIVOR_EXEC "${program}")
else()
  # Quoted as freedesktop.org's desktop entry format has it: inside double quotes a
  # backslash before " ` $ and \, then every backslash doubled again for the
  # entry's own string escapes, and % doubled for the field codes.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(NOCTIVOR_EXEC "\"${quoted}\"")
endif()
if(IS_ABSOLUTE "${NOCTIVOR_DATADIR}")
  set(applications "${NOCTIVOR_DATADIR}/applications")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${NOCTIVOR_DATADIR}/applications")
endif()
set(entry "$ENV{DESTDIR}${applications}/noctivor.desktop")
configure_file("${NOCTIVOR_DESKTOP_IN}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry} (Exec=${NOCTIVOR_EXEC})")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
