# The sandboxed Ostrelet world (registry, cache layout, context archives) of
# the plug-in's tests, and the plug-in's tools world they export through;
# free of gtest, so that the world tool builds it too, with or without the
# tests.
if(NOT TARGET test_support_ostrelet_world AND TARGET plugin_tools)
  include(${CMAKE_CURRENT_LIST_DIR}/ZipFixture.cmake)
  add_library(test_support_ostrelet_world STATIC
    ${CMAKE_CURRENT_LIST_DIR}/OstreletWorld.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginToolsWorld.cpp)
  target_include_directories(test_support_ostrelet_world PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(test_support_ostrelet_world PUBLIC plugin_tools test_support_zip)
endif()
