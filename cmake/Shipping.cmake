# What the shipped program is made with: a Release build is optimised across the libraries at link
# time and drops the functions and data nothing calls, and `cmake --install` strips it.
# Builds made for debugging keep their symbols when installed.
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  set(tm_strip_default OFF)
else()
  set(tm_strip_default ON)
endif()
option(TM_INSTALL_STRIP "cmake --install strips the installed program" ${tm_strip_default})

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EMSCRIPTEN)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT tm_ipo OUTPUT tm_ipo_why LANGUAGES CXX)
  if(tm_ipo)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
    # GCC's objects then carry their machine code too, so the link checks can link without LTO.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-ffat-lto-objects)
      set(TM_FAT_LTO_OBJECTS ON)
    endif()
  else()
    message(STATUS "No link-time optimisation: ${tm_ipo_why}")
  endif()
  add_compile_options(-ffunction-sections -fdata-sections)
  # Every program but a link check, which must see each call before anything is dropped.
  add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TM_KEEP_UNREFERENCED>>>:LINKER:--gc-sections>")
endif()

# A library nothing calls directly is not loaded with the program: SDL_mixer is opened by the first
# sound (engine/sdl/AudioMixer.cpp), not before the first frame.
if(NOT EMSCRIPTEN)
  add_link_options(LINKER:--as-needed)
endif()

# Before the install rules of the folders below: the variable is the one `cmake --install --strip` sets.
if(TM_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
