# The desktop program.
if(TPH_GUI)
  # Its command line and start-up, apart so that tests can reach them.
  add_library(tph_gui_start STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_options.cpp ${CMAKE_CURRENT_LIST_DIR}/gui_start.cpp)
  target_include_directories(tph_gui_start PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tph_gui_start PUBLIC tph_ui)
  target_compile_definitions(tph_gui_start PRIVATE TPH_VERSION="${PROJECT_VERSION}")
  add_executable(tessaphon ${CMAKE_CURRENT_LIST_DIR}/gui_main.cpp)
  target_link_libraries(tessaphon PRIVATE tph_gui_start tph_ui)
  target_compile_definitions(tessaphon PRIVATE TPH_APP_ID="${TPH_APP_ID}")
endif()
