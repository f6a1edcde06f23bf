# Runs the table generator into OUT and fails unless each file it writes is
# the one in COMMITTED. cmake -DGENERATOR=... -DOUT=... -DCOMMITTED=... -P
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the table generator failed: ${status}")
endif()
foreach(name cp950_table.h cp950_table.cc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} made again differs from the committed one")
  endif()
endforeach()
