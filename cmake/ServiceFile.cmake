# The D-Bus activation file of the server. Its Exec names the program where it is installed,
# so it is written at install time from the prefix of that install (`cmake --install
# --prefix`, CPack's /usr), under DESTDIR when staging: see WriteServiceFile.cmake.
#
# trelon_install_service_file(<bus name> <program> <component>)
function(trelon_install_service_file name program component)
  install(CODE "
    set(TRELON_SERVICE_NAME \"${name}\")
    set(TRELON_SERVICE_PROGRAM \"${program}\")
    set(TRELON_SERVICE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(TRELON_SERVICE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteServiceFile.cmake\")
  " COMPONENT ${component})
endfunction()
