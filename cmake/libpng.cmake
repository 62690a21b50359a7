# libpng for the places that read or write PNG files (the emulated PC's screenshot,
# the palette reader, the builder's PNG table, the error picture), as one target: the static libpng and zlib
# where the system has them, since loading and relocating two more shared libraries would
# cost every program's start more than a whole headless run needs of them.
find_package(PNG REQUIRED)
find_library(GLAZEMIX_PNG_STATIC NAMES libpng16.a libpng.a)
find_library(GLAZEMIX_ZLIB_STATIC NAMES libz.a)
add_library(libpng_for_programs INTERFACE)
if(GLAZEMIX_PNG_STATIC AND GLAZEMIX_ZLIB_STATIC)
  target_include_directories(libpng_for_programs INTERFACE ${PNG_INCLUDE_DIRS})
  target_link_libraries(libpng_for_programs INTERFACE ${GLAZEMIX_PNG_STATIC} ${GLAZEMIX_ZLIB_STATIC} m)
else()
  target_link_libraries(libpng_for_programs INTERFACE PNG::PNG)
endif()
