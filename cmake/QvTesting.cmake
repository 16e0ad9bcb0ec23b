include(GoogleTest)
find_package(GTest REQUIRED)

# Test code is compiled for debugging (-Og) where the build type asks for -O2 or -O3: the test
# files, long runs of expanded test macros, take twice as long to compile at -O2, while the code
# under test (the libraries) keeps the build type's optimisation. With debug information, test
# code keeps its line tables (a failure's backtrace) and leaves out the rest, a third of the
# size; a Debug build has it all.
add_library(qv_test_optimize INTERFACE)
target_compile_options(qv_test_optimize INTERFACE $<$<CONFIG:Release,RelWithDebInfo>:-Og>
    $<$<CONFIG:RelWithDebInfo>:-g1>)

# qv_add_test(NAME n SOURCES ... LIBS ... LABELS unit|golden|conformance|cli|java|gui|slow
#             [GUI [BARE_SERVER reason]] [ENVIRONMENT VAR=value...] [TIMEOUT seconds])
# One test executable; every TEST becomes a CTest test with the given labels. Tests run with
# the source tree's fixture folder in QV_TEST_DATA, a private HOME/XDG environment and no
# class-data archive for Java VMs.
# GUI: the wx test entry (tests/support/gui) and a private X server per run with a window manager
# (tests/support/gui/run-gui-test.sh), label gui; listing the tests needs no display. BARE_SERVER
# runs them on the server alone, saying why (a test of what only shows without a window manager).
function(qv_add_test)
    cmake_parse_arguments(A "GUI" "NAME;TIMEOUT;BARE_SERVER" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
        if(A_GUI)
            # the in-process watchdog ends a stuck test after 300 s, with a screenshot
            set(A_TIMEOUT 360)
        endif()
    endif()
    add_executable(${A_NAME} ${A_SOURCES})
    set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(A_GUI)
        target_link_libraries(${A_NAME} PRIVATE qv_gui_test_support)
        set_target_properties(${A_NAME} PROPERTIES
            CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/gui/run-gui-test.sh)
        list(APPEND A_LABELS gui)
        list(REMOVE_DUPLICATES A_LABELS)
        list(APPEND A_ENVIRONMENT GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
            QV_GUI_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts/gui)
        if(A_BARE_SERVER)
            list(APPEND A_ENVIRONMENT "QV_GUI_BARE_SERVER=${A_BARE_SERVER}")
        endif()
        if(QV_SANITIZE)
            # the desktop libraries' own leaks (fontconfig's caches and the like) are suppressed
            list(APPEND A_ENVIRONMENT
                LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/gui/gui-lsan.supp:print_suppressions=0)
        endif()
    else()
        target_link_libraries(${A_NAME} PRIVATE qv_test_main)
    endif()
    if(QV_SANITIZE AND "java" IN_LIST A_LABELS)
        # LeakSanitizer's stop-the-world tracer cannot walk a Java VM's threads
        list(APPEND A_ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
    endif()
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} qv_test_support GTest::gtest GTest::gmock qv_warnings
        qv_test_optimize)
    # No class-data archive for the Java VMs of tests (and the programs they start): each process
    # has a cache folder of its own, where every VM would write one as it ends. The ledger of
    # working copies (the state folder) stays in the build tree, out of the user's home.
    set(env
        QV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data
        QV_BUILD_DIR=${CMAKE_BINARY_DIR}
        QV_JAVA_CLASS_CACHE=0
        XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state
        ${A_ENVIRONMENT})
    # gtest_discover_tests hands list-valued properties on as separate words (only the first
    # variable or label would arrive): set them from an include file of our own, which CTest
    # reads after the discovered tests.
    gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60)
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_properties.cmake)
    file(WRITE ${env_file}
        "if(${A_NAME}_TESTS)\n"
        "  set_tests_properties(\${${A_NAME}_TESTS} PROPERTIES\n"
        "    LABELS \"${A_LABELS}\" ENVIRONMENT \"${env}\" TIMEOUT ${A_TIMEOUT})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# qv_add_link_check(NAME n TARGET t NO_WX|WX LABELS ...): a test that reads the linked libraries
# of the target's file: without any wxWidgets library (the console tool, every core test), or
# with them (the desktop program).
function(qv_add_link_check)
    cmake_parse_arguments(A "NO_WX;WX" "NAME;TARGET" "LABELS" ${ARGN})
    if(A_WX)
        set(mode --wx)
    else()
        set(mode --no-wx)
    endif()
    add_test(NAME ${A_NAME}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_wx_links.sh ${mode} $<TARGET_FILE:${A_TARGET}>)
    set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}")
endfunction()

# qv_add_java_test(NAME n SOURCES ... LIBS ... LABELS ... [DEPENDS targets...])
# A test binary that runs in the JVM: one VM per process, the JNI checker on (every test fails
# when the VM printed a warning), LC_ALL=C (non-ASCII file names must work whatever locale the
# environment names). LeakSanitizer's stop-the-world tracer cannot walk the JVM's threads, so
# leak checks are off for these binaries in sanitizer builds. The program's Java classes and
# program-folder files are built first.
function(qv_add_java_test)
    cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
    set(java_env QV_JAVA_CHECK_JNI=1 LC_ALL=C)
    if(QV_SANITIZE AND NOT "java" IN_LIST A_LABELS)
        list(APPEND java_env ASAN_OPTIONS=detect_leaks=0)
    endif()
    qv_add_test(NAME ${A_NAME} SOURCES ${A_SOURCES} LIBS ${A_LIBS} LABELS ${A_LABELS} ENVIRONMENT ${java_env})
    add_dependencies(${A_NAME} quorvin_java qv_resources ${A_DEPENDS})
endfunction()
