# Everything of the game, for the executable and the game tests.
add_library(tm_game INTERFACE)
target_link_libraries(tm_game INTERFACE tm_tiles tm_merge_flow tm_wallet tm_app)
if(TARGET tm_engine_sdl)
  target_link_libraries(tm_game INTERFACE tm_engine_sdl)
  target_compile_definitions(tm_game INTERFACE TM_HAVE_SDL=1)
endif()

add_executable(tilemerge ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(tilemerge PRIVATE tm_game)
set_target_properties(tilemerge PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
install(TARGETS tilemerge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tilemerge)
