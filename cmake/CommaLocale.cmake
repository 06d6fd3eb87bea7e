# A C locale with a decimal comma (ru_RU.UTF-8) compiled into the build tree, for the tests
# that check numbers keep their point whatever the locale; set LOCPATH to the folder when
# running them. Left empty where the system has no locale sources.
function(trelon_comma_locale out_dir)
  set(dir ${CMAKE_BINARY_DIR}/tests/locale)
  find_program(LOCALEDEF localedef)
  if(LOCALEDEF AND NOT EXISTS ${dir}/ru_RU.UTF-8)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${LOCALEDEF} -i ru_RU -f UTF-8 ${dir}/ru_RU.UTF-8
      RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endif()
  set(${out_dir} ${dir} PARENT_SCOPE)
endfunction()
