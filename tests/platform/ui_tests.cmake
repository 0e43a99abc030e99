# The toolkit bridge's tests. CPU-side tests run under the sanitizers; the drawing test loads the
# uninstrumented GPU library and Mesa (velmora_gpu_test labels it gpu and no_sanitizer).
add_executable(ui_event_test ui_event_test.cpp)
target_link_libraries(ui_event_test PRIVATE velmora_ui GTest::gtest_main)
gtest_discover_tests(ui_event_test)

add_executable(ui_program_test ui_program_test.cpp)
target_link_libraries(ui_program_test PRIVATE velmora_ui GTest::gtest_main)
gtest_discover_tests(ui_program_test)

add_executable(ui_font_test ui_font_test.cpp)
target_link_libraries(ui_font_test PRIVATE velmora_ui GTest::gtest_main)
gtest_discover_tests(ui_font_test)

# Draws on lavapipe (Vulkan) and on OpenGL ES without a display.
add_executable(ui_render_test ui_render_test.cpp)
target_link_libraries(ui_render_test PRIVATE velmora_ui GTest::gtest_main)
velmora_gpu_test(NAME ui_render_vulkan COMMAND ui_render_test --gtest_filter=*/Vulkan*)
velmora_gpu_test(NAME ui_render_gles COMMAND ui_render_test --gtest_filter=*/Gles GLES)

add_executable(ui_layout_test ui_layout_test.cpp)
target_link_libraries(ui_layout_test PRIVATE velmora_ui GTest::gtest_main)
gtest_discover_tests(ui_layout_test)

# The font atlas growing by the characters of drawn texts, one back end a process.
add_executable(ui_atlas_growth_test ui_atlas_growth_test.cpp)
target_link_libraries(ui_atlas_growth_test PRIVATE velmora_ui GTest::gtest_main)
velmora_gpu_test(NAME ui_atlas_growth_vulkan COMMAND ui_atlas_growth_test --gtest_filter=*/Vulkan)
velmora_gpu_test(NAME ui_atlas_growth_gles COMMAND ui_atlas_growth_test --gtest_filter=*/Gles GLES)
