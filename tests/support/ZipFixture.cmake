# The writer of test archives, for the tests and the benchmarks alike. It
# stands apart from test_support, whose main() a benchmark must not get.
if(NOT TARGET test_support_zip)
  # The package makes its target global, so it is found once per build.
  if(NOT TARGET QuaZip::QuaZip)
    find_package(QuaZip-Qt5 REQUIRED)
  endif()
  find_package(ZLIB REQUIRED)
  add_library(test_support_zip STATIC ${CMAKE_CURRENT_LIST_DIR}/ZipFixture.cpp)
  target_include_directories(test_support_zip PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(test_support_zip PUBLIC QuaZip::QuaZip ZLIB::ZLIB)
endif()
