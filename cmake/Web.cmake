# The browser build (emscripten): the libraries come from the prefix scripts/web-deps.sh printed, the
# game is the same sources, and the page is web/index.html with the .js, the .wasm and the packaged data.
set(TM_WEB_DEPS "$ENV{TM_WEB_DEPS}" CACHE PATH "The folder scripts/web-deps.sh printed")
if(NOT TM_WEB_DEPS OR NOT EXISTS "${TM_WEB_DEPS}/lib/pkgconfig/sdl2.pc")
  message(FATAL_ERROR "TM_WEB_DEPS (\"${TM_WEB_DEPS}\") must name the folder scripts/web-deps.sh prints; "
    "scripts/web-build.sh sets it")
endif()
# A new prefix (web-deps.sh edited) must not leave the old one's paths in the cache: pkg-config's and
# find_package's answers are looked up again.
if(DEFINED TM_WEB_DEPS_CONFIGURED AND NOT TM_WEB_DEPS_CONFIGURED STREQUAL TM_WEB_DEPS)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(v ${cached})
    if(v MATCHES "^__pkg_config_checked_")
      unset(${v} CACHE)
    elseif(NOT v STREQUAL "TM_WEB_DEPS_CONFIGURED")
      string(FIND "${${v}}" "${TM_WEB_DEPS_CONFIGURED}" at)
      if(at GREATER -1)
        unset(${v} CACHE)
      endif()
    endif()
  endforeach()
endif()
set(TM_WEB_DEPS_CONFIGURED "${TM_WEB_DEPS}" CACHE INTERNAL "The prefix the cache's answers came from")
list(APPEND CMAKE_FIND_ROOT_PATH "${TM_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${TM_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${TM_WEB_DEPS}/lib/pkgconfig:${TM_WEB_DEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Emscripten turns exceptions off unless asked; the game throws and catches (JSON, the stand-ins).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The page's file system: the data folder and the fonts, packaged at link time.
set(TM_DATA_INSTALL_DIR /data)

# The page of target: index.html beside it, and the data and fonts packaged into <target>.data.
function(tm_web_page target)
  set(fonts ${PROJECT_BINARY_DIR}/fonts)
  file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
  add_custom_command(OUTPUT ${fonts}/stamp
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/web-fonts.py --data ${PROJECT_SOURCE_DIR}/data
      --out ${fonts}
    COMMAND ${CMAKE_COMMAND} -E touch ${fonts}/stamp
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/web-fonts.py ${data_files}
    COMMENT "Cutting the fonts for the page"
    VERBATIM)
  add_custom_target(${target}_fonts DEPENDS ${fonts}/stamp)
  add_dependencies(${target} ${target}_fonts)
  configure_file(${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_BINARY_DIR}/index.html COPYONLY)
  # The icons, the manifest and the service worker for playing offline, named after this build: on
  # every build, as the page and the worker change without a link.
  add_custom_target(${target}_offline ALL
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/web-offline.py --source ${PROJECT_SOURCE_DIR}
      --out ${PROJECT_BINARY_DIR}
    VERBATIM)
  add_dependencies(${target}_offline ${target})
  # Without these SDL's audio start throws and the page stays black. A file, one a line: their '$'
  # would not survive the build tool's and the shell's quoting.
  set(funcs ${PROJECT_BINARY_DIR}/web-library-funcs.txt)
  file(WRITE ${funcs} "$autoResumeAudioContext\n$dynCall\n")
  # The page's scripts that run with the game's: the saves on IndexedDB and the profile's lock, and
  # sound after the first touch. The page's driver calls into the game through ccall.
  set(page_scripts ${PROJECT_SOURCE_DIR}/web/saves.js ${PROJECT_SOURCE_DIR}/web/sound.js)
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${funcs}
    -sEXPORTED_RUNTIME_METHODS=ccall
    -lidbfs.js
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/saves.js"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/sound.js"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file ${fonts}@/fonts"
    "SHELL:--exclude-file ${fonts}/stamp")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS "${data_files};${fonts}/stamp;${page_scripts}")
endfunction()
