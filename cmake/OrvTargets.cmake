# Helpers every folder uses to declare its targets the same way.
include(GoogleTest)

set(ORV_WARNINGS -Wall -Wextra)
# Link options of the test and benchmark programs (see orv_gtest).
set(ORV_SMALL_EXE -no-pie -Wl,--compress-debug-sections=zlib)
if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORV_FUZZ)
  # Coverage for the libraries under test; the fuzzer programs add the libFuzzer driver themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
endif()

# The test build (sanitizers on) links every program against one shared library made of all the project's
# libraries, instead of copying the libraries into each of its hundreds of programs: see orv_link_shared.
option(ORV_SHARED_LIBS "Link the programs against one shared library of the project's libraries" ${ORV_SANITIZE})
if(ORV_SHARED_LIBS)
  # The archives only feed the shared library: thin ones name their objects instead of copying them.
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()

# orv_library(<name> SOURCES ... [DEPS ...]): one folder's library; the source root is the include root.
function(orv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY ORV_PROJECT_LIBS ${name})
endfunction()

function(orv_collect_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    orv_collect_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# orv_link_shared(): with ORV_SHARED_LIBS, called once after every target exists. Builds orv_shared from the
# whole of every project library and points each program's links to a project library at it; the external
# libraries (all shared system ones) stay on the programs' link lines for their headers.
function(orv_link_shared)
  if(NOT ORV_SHARED_LIBS)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY ORV_PROJECT_LIBS)
  set(whole)
  set(outside)
  foreach(lib IN LISTS libs)
    list(APPEND whole $<TARGET_FILE:${lib}>)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(d IN LISTS deps)
      if(NOT d IN_LIST libs)
        list(APPEND outside ${d})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES outside)
  file(WRITE ${PROJECT_BINARY_DIR}/orv_shared.c "/* The project's libraries, whole. */\n")
  add_library(orv_shared SHARED ${PROJECT_BINARY_DIR}/orv_shared.c)
  add_dependencies(orv_shared ${libs})
  target_link_libraries(orv_shared PRIVATE -Wl,--whole-archive ${whole} -Wl,--no-whole-archive ${outside})
  # Packed relative relocations: the loader of every test program has far fewer pages to touch.
  target_link_options(orv_shared PRIVATE -Wl,--compress-debug-sections=zlib -Wl,-z,pack-relative-relocs)
  add_library(orv_shared_use INTERFACE)
  target_include_directories(orv_shared_use INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(orv_shared_use INTERFACE orv_shared ${outside})

  orv_collect_targets(all ${PROJECT_SOURCE_DIR})
  foreach(t IN LISTS all)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" AND NOT t STREQUAL "orv_test_support")
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    set(mapped)
    set(uses 0)
    foreach(l IN LISTS links)
      if(l IN_LIST libs)
        set(uses 1)
      else()
        list(APPEND mapped ${l})
      endif()
    endforeach()
    if(uses)
      set_property(TARGET ${t} PROPERTY LINK_LIBRARIES orv_shared_use ${mapped})
    endif()
  endforeach()
endfunction()

# orv_gtest(<name> SOURCES ... [DEPS ...] [DB] [TIMEOUT s]): a GoogleTest program; each TEST becomes a CTest case.
# DB cases run inside the shared database fixture that tests/support starts once per run.
function(orv_gtest name)
  cmake_parse_arguments(A "DB;SERIAL" "TIMEOUT;ONE_AT_A_TIME" "SOURCES;DEPS" ${ARGN})
  if(ORV_FUZZ)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Hundreds of statically linked test programs: without position-independent relocations and with compressed
  # debug sections each takes about half the disk.
  target_link_options(${name} PRIVATE ${ORV_SMALL_EXE})
  target_compile_definitions(${name} PRIVATE ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_DB)
    list(APPEND props FIXTURES_REQUIRED orv_db)
  endif()
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(A_ONE_AT_A_TIME)
    list(APPEND props RESOURCE_LOCK ${A_ONE_AT_A_TIME})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} PROPERTIES ${props})
endfunction()

# orv_bench(<name> SOURCES ... [DEPS ...]): a benchmark program, built only through the `benchmarks` target (which
# `make bench` runs and `make test` builds).
function(orv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark $<TARGET_NAME_IF_EXISTS:orv_bench_support>)
  target_link_options(${name} PRIVATE ${ORV_SMALL_EXE})
  target_compile_definitions(${name} PRIVATE ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY ORV_BENCHES ${name})
endfunction()

# orv_fuzzer(<name> SOURCES ... [DEPS ...] [CORPUS dir] [SECONDS n]): a libFuzzer target, built and run for a
# bounded time only in the clang fuzz tree (ORV_FUZZ). The same sources replay their kept inputs as a gtest in
# the normal tree through tests/support/fuzz_replay.
function(orv_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ORV_FUZZ)
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 30)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  set(seed "")
  if(A_CORPUS)
    set(seed ${A_CORPUS})
  endif()
  # A fixed seed keeps a run's mutations repeatable, so a failure seen once can be replayed; the work corpus
  # under the build tree still grows between local runs.
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${A_SECONDS} -seed=1 -timeout=10 -rss_limit_mb=2048
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${work} ${seed})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
  set_property(GLOBAL APPEND PROPERTY ORV_FUZZERS ${name})
endfunction()

# orv_folder_library(<name> [DEPS ...]): the library of a layout folder, made of every .cpp in it, so that
# adding a file never means editing a shared list.
function(orv_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  orv_library(${name} SOURCES ${srcs} DEPS ${A_DEPS})
endfunction()

# orv_test_folder(<prefix> DEPS ...): every <x>_test.cpp of the folder is its own test program <prefix>_<x>;
# every <x>_dbtest.cpp is one too, run inside the shared database fixture.
# SERIAL names database test files (without _dbtest) whose cases run with nothing beside them: cases of two
# worlds and a center whose waits do not hold on a machine full of other tests. ONE_AT_A_TIME names those whose
# cases share rows or tables of the test database with each other or with the folder's other such files (the
# server runs those procedures on one connection, never at once): they run one after another, beside other tests.
function(orv_test_folder prefix)
  cmake_parse_arguments(A "" "" "DEPS;SERIAL;ONE_AT_A_TIME" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" n ${n})
    orv_gtest(${prefix}_${n}_test SOURCES ${t} DEPS ${A_DEPS})
  endforeach()
  file(GLOB dbtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_dbtest.cpp)
  foreach(t IN LISTS dbtests)
    get_filename_component(n ${t} NAME_WE)
    string(REGEX REPLACE "_dbtest$" "" n ${n})
    set(serial "")
    if(n IN_LIST A_SERIAL)
      set(serial SERIAL)
    endif()
    if(n IN_LIST A_ONE_AT_A_TIME)
      list(APPEND serial ONE_AT_A_TIME ${prefix}_shared_rows)
    endif()
    orv_gtest(${prefix}_${n}_dbtest SOURCES ${t} DEPS ${A_DEPS} DB ${serial})
  endforeach()
endfunction()

# orv_bench_folder(<prefix> DEPS ...): every <x>_bench.cpp of the folder is its own benchmark program.
function(orv_bench_folder prefix)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(b IN LISTS benches)
    get_filename_component(n ${b} NAME_WE)
    string(REGEX REPLACE "_bench$" "" n ${n})
    orv_bench(${prefix}_${n}_bench SOURCES ${b} DEPS ${A_DEPS})
  endforeach()
endfunction()
