# One static library per subsystem folder of src/, its sources globbed so that
# adding a file needs no edit here. Layers below a folder are linked publicly;
# the hub (Main) ties every folder together, so the executable and tests that
# build a whole window link all of them as one group.

set(KARTOVEX_FOLDERS platform app archive kit mainwindow doclist navigation editor
    intake viewer search output preferences sync)
set(KARTOVEX_BASE_LAYERS platform app archive kit)

function(kartovex_library folder)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/src/app/main\\.cpp$")
  add_library(kartovex_${folder} STATIC ${sources})
  target_include_directories(kartovex_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kartovex_${folder} PUBLIC
      Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Pdf Qt6::PdfWidgets Qt6::PrintSupport
      Qt6::Concurrent SQLite::SQLite3 kartovex_resources)
  target_compile_definitions(kartovex_${folder} PUBLIC
      KARTOVEX_SUPPORT_EMAIL="${KARTOVEX_SUPPORT_EMAIL}")
  # Lower layers, so a folder's own tests link without the whole window.
  set(below "")
  foreach(layer IN LISTS KARTOVEX_BASE_LAYERS)
    if(layer STREQUAL folder)
      break()
    endif()
    list(APPEND below kartovex_${layer})
  endforeach()
  if(below)
    target_link_libraries(kartovex_${folder} PUBLIC ${below})
  endif()
endfunction()

function(kartovex_link_all target)
  set(libs "")
  foreach(folder IN LISTS KARTOVEX_FOLDERS)
    list(APPEND libs kartovex_${folder})
  endforeach()
  list(JOIN libs "," joined)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
endfunction()

# One test executable per folder of tests/: every .cpp of the folder.
# Tests may use any library: they link the whole group.
function(kartovex_test folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  file(GLOB common CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/common/*.cpp ${PROJECT_SOURCE_DIR}/tests/common/*.h)
  list(APPEND sources ${common})
  add_executable(test_${folder} ${sources})
  target_include_directories(test_${folder} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  kartovex_link_all(test_${folder})
  target_link_libraries(test_${folder} PRIVATE GTest::gtest GTest::gmock Qt6::Test)
  # Test sources compile unoptimised (far quicker); the code they test keeps the build type's flags.
  target_compile_options(test_${folder} PRIVATE -O0)
  target_compile_definitions(test_${folder} PRIVATE
      KARTOVEX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(test_${folder}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300
      DISCOVERY_TIMEOUT 60)
endfunction()
