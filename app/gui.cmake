# The desktop program.
if(TPH_GUI)
  add_executable(tessaphon ${CMAKE_CURRENT_LIST_DIR}/gui_main.cpp)
  target_link_libraries(tessaphon PRIVATE tph_ui)
endif()
