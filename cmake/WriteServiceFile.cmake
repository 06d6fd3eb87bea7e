# Install-time part of trelon_install_service_file (ServiceFile.cmake): writes
# <prefix>/<datadir>/dbus-1/services/<name>.service for the prefix being installed to.
function(trelon_in_prefix out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

trelon_in_prefix(bindir "${TRELON_SERVICE_BINDIR}")
trelon_in_prefix(servicedir "${TRELON_SERVICE_DATADIR}/dbus-1/services")
set(program "${bindir}/${TRELON_SERVICE_PROGRAM}")
# The bus splits Exec as a shell would: a path with blanks or quotes goes in double quotes,
# with \ " $ and ` escaped.
if(NOT program MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REGEX REPLACE "([\\\"$`])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
set(file "$ENV{DESTDIR}${servicedir}/${TRELON_SERVICE_NAME}.service")
message(STATUS "Installing: ${file}")
file(WRITE "${file}" "[D-BUS Service]\nName=${TRELON_SERVICE_NAME}\nExec=${program} --activated\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
