# The player's front end for tests: tonebench.cpp with its entry point
# renamed to tonebench_main, so that a test program (with gtest's main, or
# the e2e probe with its own) can link it.
add_library(player_front_end OBJECT ${CMAKE_SOURCE_DIR}/tonebench/tonebench.cpp)
target_compile_definitions(player_front_end PRIVATE main=tonebench_main)
target_link_libraries(player_front_end PUBLIC tonebench_host)

# A recorder in front of the six sound cards.
add_library(player_driver_log STATIC player_driver_log.cpp)
target_include_directories(player_driver_log PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(player_driver_log PUBLIC tonebench_host drivers)

# The front end's tests join the folder's test program.
target_sources(tonebench_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/player_cursor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_grid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_mouse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_play_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_sound_fixture.cpp
)
target_link_libraries(tonebench_tests PRIVATE player_front_end player_driver_log)
