# A layer is one static library. Its sources include headers by their path
# under src/ ("platform/grid/grid_view.h"), but a layer's include directory
# holds only its own folders (links into src/), and it passes on only those
# of the layers it links. A layer that includes a header of a layer above it
# therefore does not compile.
#
#   scad_layer(<name> FOLDERS <folder under src>... [LINKS <target>...]
#              [EXCLUDE <regex>])
function(scad_layer name)
  cmake_parse_arguments(LAYER "" "EXCLUDE" "FOLDERS;LINKS" ${ARGN})
  set(_root ${CMAKE_BINARY_DIR}/layers/${name})
  add_library(${name} STATIC)
  foreach(_folder IN LISTS LAYER_FOLDERS)
    set(_link ${_root}/${_folder})
    get_filename_component(_parent ${_link} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(REMOVE ${_link})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${_folder} ${_link} SYMBOLIC)
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${_folder}/*.cpp)
    if(LAYER_EXCLUDE)
      list(FILTER _sources EXCLUDE REGEX "${LAYER_EXCLUDE}")
    endif()
    target_sources(${name} PRIVATE ${_sources})
  endforeach()
  target_include_directories(${name} PUBLIC ${_root})
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS} PRIVATE scad_warnings)
endfunction()
