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
target_link_libraries(tonebench_tests PRIVATE tonebench_front_end player_driver_log)
