# The libraries of src/ (docs/libraries.md draws their graph):
#   kartovex_<folder>          a folder's core: queries, rules, stores, workers;
#                              no widget code (it does not link Qt6::Widgets);
#   kartovex_<folder>_widgets  the folder's controls, where it has any;
#   kartovex_main              the hub: the window shell Main (mainwindow/main.h),
#                              every folder's controller and the windows that
#                              reach it; controllers call each other only
#                              through their ports.
# Each folder's CMakeLists.txt lists its files and declares what each of its
# libraries links. Links only go down: a core never links widgets above it,
# nothing but the programs links the hub.

# The Qt and standard headers most of our units include, parsed once into a
# precompiled header rather than once per unit: what a core may include,
# what controls add, and what tests add. Three small targets make the three
# headers (one is over 100 MB, so not one per target); every library and
# test program reuses the one of its kind. GCC takes a precompiled header
# only where every macro it was made with is defined alike, so each maker
# links only what all the users of its kind link, compiles as they do, and
# leaves out QtTest (its macros name each test folder).
set(KARTOVEX_PCH_CORE <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QSet>
    <QString> <QStringList> <QVariant> <algorithm> <atomic> <functional> <memory> <optional> <vector>)
set(KARTOVEX_PCH_WIDGETS ${KARTOVEX_PCH_CORE} <QApplication> <QCheckBox> <QComboBox> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPushButton> <QTimer> <QWidget>)
set(KARTOVEX_PCH_TESTS ${KARTOVEX_PCH_WIDGETS} <QMainWindow> <QTemporaryDir> <gtest/gtest.h>)

# kartovex_pch_maker(<kind> <links>...): the target that makes the header of a kind.
function(kartovex_pch_maker kind)
  string(TOLOWER ${kind} name)
  add_library(pch_${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(pch_${name} PRIVATE ${ARGN})
  target_precompile_headers(pch_${name} PRIVATE ${KARTOVEX_PCH_${kind}})
endfunction()
kartovex_pch_maker(CORE Qt6::Core)
kartovex_pch_maker(WIDGETS Qt6::Widgets)
kartovex_pch_maker(TESTS Qt6::Widgets GTest::gtest)
# Test sources compile unoptimised (far quicker); the code they test keeps the build type's flags.
target_compile_options(pch_tests PRIVATE -O0)

# kartovex_precompile(<target> <kind>): the target's units start with the
# precompiled header of its kind (CORE, WIDGETS or TESTS).
function(kartovex_precompile target kind)
  string(TOLOWER ${kind} name)
  target_precompile_headers(${target} REUSE_FROM pch_${name})
endfunction()

# The sources of a folder's core and widget libraries, and of a test program,
# compile in batches of a few: the headers are parsed once a batch rather
# than once a source, which takes a large share off a build from nothing,
# and a change recompiles a few neighbours only. Names local to a source (an
# unnamed namespace) must therefore differ within its library or program.
# -DKARTOVEX_UNITY=OFF compiles each alone.
option(KARTOVEX_UNITY "Compile the sources of the folders' libraries and tests in batches" ON)
function(kartovex_batched target)
  if(KARTOVEX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes the sources a batch includes for headers, and so warns of
    # every class that uses a type of a source's unnamed namespace.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# kartovex_core(<folder> <sources>...): the folder's core library.
function(kartovex_core folder)
  add_library(kartovex_${folder} STATIC ${ARGN})
  kartovex_batched(kartovex_${folder})
  target_include_directories(kartovex_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kartovex_${folder} PUBLIC Qt6::Core)
  kartovex_precompile(kartovex_${folder} CORE)
  set_property(GLOBAL APPEND PROPERTY KARTOVEX_LIBRARIES kartovex_${folder})
endfunction()

# kartovex_widgets(<folder> <sources>...): the folder's controls.
function(kartovex_widgets folder)
  add_library(kartovex_${folder}_widgets STATIC ${ARGN})
  kartovex_batched(kartovex_${folder}_widgets)
  target_include_directories(kartovex_${folder}_widgets PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kartovex_${folder}_widgets PUBLIC Qt6::Widgets)
  kartovex_precompile(kartovex_${folder}_widgets WIDGETS)
  set_property(GLOBAL APPEND PROPERTY KARTOVEX_LIBRARIES kartovex_${folder}_widgets)
endfunction()

# kartovex_hub(<sources>...): the folder's window code, compiled into kartovex_main.
# The hub compiles in one batch a folder: tools/libgraph.sh --folders reads
# such a batch's object as its folder's, where a batch of several folders
# would be compiled again file by file.
function(kartovex_hub)
  target_sources(kartovex_main PRIVATE ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY kartovex_main PROPERTIES UNITY_GROUP ${folder})
endfunction()

# Stops the configuration when a .cpp of `dir` belongs to none of `targets`,
# so a new file never drops silently out of the build or out of the tests.
function(kartovex_check_listed dir pattern hint)
  file(GLOB_RECURSE present CONFIGURE_DEPENDS ${dir}/${pattern})
  set(listed "")
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      list(APPEND listed ${source})
    endforeach()
  endforeach()
  foreach(file IN LISTS present)
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      message(FATAL_ERROR "${shown} is in no program or library: ${hint}")
    endif()
  endforeach()
endfunction()

# CTest runs a test program once per suite of its tests (--gtest_filter=Suite.*):
# starting a test program costs up to a second and a half, and several seconds
# in the sanitized build, which over some 1,200 tests was most of a run on two
# processors. The suites are listed from the program after each link, as
# gtest_discover_tests lists tests. -DKARTOVEX_TEST_ONE_BY_ONE=ON runs every
# test in a process of its own instead (to tell a test that leans on an
# earlier one of its suite).
option(KARTOVEX_TEST_ONE_BY_ONE "Run each test in a process of its own" OFF)
function(kartovex_test_suites name cost)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(listed "${dir}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${name}>" -D "NAME=${name}" -D "DIR=${dir}"
              -D "COST=${cost}" -D "OUT=${listed}" -P ${PROJECT_SOURCE_DIR}/cmake/testsuites.cmake
      BYPRODUCTS ${listed} VERBATIM)
  file(WRITE "${dir}/${name}_suites_include.cmake"
      "if(EXISTS \"${listed}\")\n  include(\"${listed}\")\nelse()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${dir}/${name}_suites_include.cmake")
endfunction()

# kartovex_test(<name> [COST <n>] SOURCES <files>... LINKS <libraries>...):
# one test program of tests/<folder>, linking only the libraries its tests
# use. CTest starts the tests of a higher COST first: a program holding
# tests of a minute or more gives one, so that they do not end a run alone.
function(kartovex_test name)
  cmake_parse_arguments(T "" "COST" "SOURCES;LINKS" ${ARGN})
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${T_LINKS} kartovex_test_main GTest::gtest GTest::gmock Qt6::Test)
  # Test sources compile unoptimised (far quicker); the code they test keeps the build type's flags.
  target_compile_options(${name} PRIVATE -O0)
  kartovex_precompile(${name} TESTS)
  kartovex_batched(${name})
  # Tests that read checked-in files or the sources find them by these folders.
  target_compile_definitions(${name} PRIVATE
      KARTOVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src" KARTOVEX_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  if(KARTOVEX_TEST_ONE_BY_ONE)
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 COST ${T_COST}
        DISCOVERY_TIMEOUT 60)
  else()
    kartovex_test_suites(${name} ${T_COST})
  endif()
  set_property(GLOBAL APPEND PROPERTY KARTOVEX_TEST_PROGRAMS ${name})
endfunction()

# Automoc gives every target a generation step and a unit of its own, and that
# unit loads the target's precompiled header even when it is empty: one to
# three seconds a target in a build from nothing, for some sixty targets that
# have nothing for moc. kartovex_moc_where_needed(<dir>) turns it off for every
# target of <dir> and below whose sources and their headers declare no
# Q_OBJECT, Q_GADGET or Q_NAMESPACE; call it once every target is complete.
function(kartovex_moc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(type ${target} TYPE)
    if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      # Automoc reads a listed file and the headers named like a listed source.
      get_filename_component(folder ${source} DIRECTORY)
      get_filename_component(stem ${source} NAME_WLE)
      foreach(file IN ITEMS ${source} ${folder}/${stem}.h ${folder}/${stem}.hpp ${folder}/${stem}_p.h)
        if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
          file(STRINGS ${file} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
          if(found)
            set(needed ON)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    kartovex_moc_where_needed(${folder})
  endforeach()
endfunction()
