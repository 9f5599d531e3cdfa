# A game folder as a library: its .cpp files, or an interface library while it has none.
function(tm_game_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TM_HAVE_LLD)

# A link check: an empty program that links lib whole, with only what lib declares it links (and
# any extra libraries named after it). Every object of lib must then find each function it calls in
# lib's own floor or below, so a call up the floors is an undefined reference here, where the game's
# program, which links every library, would resolve it silently.
function(tm_link_check name lib)
  if(NOT TARGET tm_linkcheck_main)
    set(main ${PROJECT_BINARY_DIR}/linkcheck/main.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
    add_library(tm_linkcheck_main OBJECT ${main})
  endif()
  add_executable(${name} $<TARGET_OBJECTS:tm_linkcheck_main>)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" ${ARGN})
  # The program never runs: no debug sections to write, and lld when there is one, for speed. Never
  # --gc-sections, which would drop the unreferenced code before its calls are checked.
  target_link_options(${name} PRIVATE -Wl,-S $<$<BOOL:${TM_HAVE_LLD}>:-fuse-ld=lld>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/linkcheck
                                           TM_KEEP_UNREFERENCED ON)
  # Link-time optimisation, too, would drop unreferenced code first; the objects' own code is linked.
  if(TM_FAT_LTO_OBJECTS)
    set_target_properties(${name} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
  endif()
endfunction()

# The static libraries defined in dir and below it.
function(tm_static_libraries out dir)
  set(libs)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libs ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tm_static_libraries(sublibs ${sub})
    list(APPEND libs ${sublibs})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# One link check per static library of the build, linkcheck_<lib>, built with everything else; a
# library left out of the normal build keeps its check out too (the tests build those by name).
function(tm_link_checks)
  tm_static_libraries(libs ${PROJECT_SOURCE_DIR})
  add_custom_target(linkchecks)
  foreach(lib ${libs})
    tm_link_check(linkcheck_${lib} ${lib})
    get_target_property(excluded ${lib} EXCLUDE_FROM_ALL)
    if(excluded)
      set_target_properties(linkcheck_${lib} PROPERTIES EXCLUDE_FROM_ALL ON)
    else()
      add_dependencies(linkchecks linkcheck_${lib})
    endif()
  endforeach()
endfunction()
