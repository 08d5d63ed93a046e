# Every target of this project exports include folders of its own only: each
# public include folder lies inside the target's own source folder, or is the
# target's qualified root made by tesskit_qualified_root (or lies outside the
# project, a package's). A folder such as the project root, which
# would let any file include any other, stops the configuration.
function(tesskit_check_include_roots dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(own ${target} SOURCE_DIR)
    get_target_property(roots ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT roots)
      continue()
    endif()
    foreach(root ${roots})
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" root "${root}")
      if(root MATCHES "^\\$<INSTALL_INTERFACE:")
        continue()
      endif()
      if(root STREQUAL "${PROJECT_BINARY_DIR}/include-roots/${target}")
        continue()
      endif()
      file(RELATIVE_PATH inProject ${PROJECT_SOURCE_DIR} ${root})
      file(RELATIVE_PATH inOwn ${own} ${root})
      if(NOT inProject MATCHES "^\\.\\." AND inOwn MATCHES "^\\.\\.")
        message(FATAL_ERROR "${target} exports ${root}, outside its own folder ${own}")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    tesskit_check_include_roots(${subdir})
  endforeach()
endfunction()

# Gives a target a root of its own from which its headers are included by
# their path in the tree ("tessview/core/sweep.h"): a folder in the build
# tree holding only a link to the target's source folder, so a bare name can
# no longer resolve to another folder's header of the same name.
function(tesskit_qualified_root target)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
