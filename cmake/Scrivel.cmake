# Helpers shared by every CMakeLists of the project.

# scrivel_add_gtest(NAME SOURCES file... LIBS lib... [LABELS label...] [ENV VAR=value...])
# Builds one GoogleTest program and registers it with CTest as a single test.
function(scrivel_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE SCRIVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               SCRIVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set(env QT_QPA_PLATFORM=offscreen SCRIVEL_UNATTENDED=1 ${T_ENV})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 600)
endfunction()

# scrivel_add_fuzzer(NAME SOURCES file... LIBS lib... CORPUS dir)
# A fuzz target defines LLVMFuzzerTestOneInput. Built with clang it becomes a libFuzzer program that
# CTest runs for a bounded time on its corpus; with any other compiler it links a small driver that
# replays the corpus and a bounded number of deterministic mutations of it.
function(scrivel_add_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # New inputs go to a scratch folder in the build tree; the checked-in corpus is only read.
        set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
        add_test(NAME ${name} COMMAND sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' \
                 -max_total_time=15 -timeout=5 -rss_limit_mb=2048 -seed=1 '${work}' '${F_CORPUS}'"
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayDriver.cpp)
        add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
endfunction()

# scrivel_place_in_dist(TARGET [SUBDIR dir])
# Builds the target straight into the ready-to-run folder build/dist (or a folder inside it), so the
# programs find each other and their data the way they will when installed.
function(scrivel_place_in_dist target)
    cmake_parse_arguments(P "" "SUBDIR" "" ${ARGN})
    set(dir ${CMAKE_BINARY_DIR}/dist)
    if(P_SUBDIR)
        set(dir ${dir}/${P_SUBDIR})
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir} LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()
