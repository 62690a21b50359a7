# Makes a C header of the example palette's table with GLAZEMIX under a file name that is
# a C keyword, includes it twice in a program that checks its diagonal, and builds and
# runs that as C and as C++ with every warning an error: the header must be taken as it
# stands.
file(MAKE_DIRECTORY ${WORK})
set(ENV{VGA_VIDEO} headless)
execute_process(COMMAND ${GLAZEMIX} --format=c ${PALETTE} ${WORK}/int.h
                INPUT_FILE /dev/null OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 255)
  message(FATAL_ERROR "glazemix --format=c ended with ${status}")
endif()
file(WRITE ${WORK}/use.c
     "#include \"int.h\"\n#include \"int.h\"\n"
     "int main(void) {\n"
     "    int r;\n"
     "    for (r = 0; r < 256; ++r)\n"
     "        if (int_table[r][r] != r)\n"
     "            return 1;\n"
     "    return sizeof int_table == 65536 ? 0 : 1;\n"
     "}\n")
foreach(language c c++)
  if(language STREQUAL "c")
    set(compiler ${C_COMPILER})
    set(standard -std=c99)
  else()
    set(compiler ${CXX_COMPILER})
    set(standard -std=c++17)
  endif()
  execute_process(COMMAND ${compiler} -x ${language} ${standard} -Wall -Wextra -pedantic-errors -Werror
                          -o ${WORK}/use ${WORK}/use.c RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the header does not build as ${language}:\n${errors}")
  endif()
  execute_process(COMMAND ${WORK}/use RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the table built as ${language} is not the table")
  endif()
endforeach()
