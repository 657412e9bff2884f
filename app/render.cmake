# tessaphon-render: the headless command. It links the engine only.
add_executable(tessaphon-render ${CMAKE_CURRENT_SOURCE_DIR}/render_main.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/export_arguments.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/stop_signals.cpp)
target_link_libraries(tessaphon-render PRIVATE tph_engine)
target_compile_definitions(tessaphon-render PRIVATE TPH_VERSION="${PROJECT_VERSION}")
