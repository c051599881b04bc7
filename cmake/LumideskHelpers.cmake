# Helpers shared by every folder of the tree.

# Adds every immediate sub-folder that has a CMakeLists.txt, in name order. Lets each area of the
# tree own its own folder without touching its parent's CMakeLists.txt.
macro(lumidesk_add_subdirectories)
    file(GLOB _lumidesk_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _lumidesk_children)
    foreach(_child IN LISTS _lumidesk_children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()

set(LUMIDESK_TEST_SUPPORT_DIR ${CMAKE_SOURCE_DIR}/tests/support)
set(LUMIDESK_TEST_RUNNER ${CMAKE_SOURCE_DIR}/cmake/run-test.sh)

# lumidesk_runtimes_first(<program>): the C and C++ runtimes and Qt's core libraries first among the
# libraries a program needs. The loader looks up each symbol it binds as the program starts (ours, and
# those of the toolkit's plug-ins) through the libraries in that order, and nearly all lie in these.
# CMake puts a library after everything that uses it, so they are named before the program's objects,
# where the linker would leave them out as not needed yet unless told to keep them.
function(lumidesk_runtimes_first target)
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" -l:libc.so.6 -l:libstdc++.so.6
                        $<TARGET_LINKER_FILE:Qt5::Core> $<TARGET_LINKER_FILE:Qt5::Gui>
                        $<TARGET_LINKER_FILE:Qt5::Widgets> "LINKER:--pop-state")
endfunction()

# lumidesk_add_test(<name> SOURCES <files...> [LIBS <targets...>] [XVFB] [REALTIME] [TIMEOUT <s>]
#                   [LEAK_CHECKS] [UNSANITIZED <reason>] [ENV <VAR=value...>] [ARGS <arguments...>])
#
# A Qt Test executable registered with CTest, ARGS on its command line. Every test runs in a fresh
# private HOME with its own XDG folders (cmake/run-test.sh), which also fails it on a skip that is not
# allowed there or on any sanitizer report, and ends whatever the test left running. Widget tests use
# the offscreen platform; XVFB tests get a virtual X display of 1920x1080 of their own, on a display
# number the X server finds free (so parallel runs and other build trees never race for one). Tests
# carry the label "xvfb" or "nodisplay", so a run can pick those that need no display (ctest -L nodisplay).
# REALTIME tests measure frame rates against the clock (recording pace, capture rates): they run alone,
# so that the encoders of parallel tests cannot starve them, and carry the label "realtime".
#
# In a sanitizer build (LUMIDESK_SANITIZE) every test runs under AddressSanitizer and UBSan. LeakSanitizer
# checks only LEAK_CHECKS tests (label "leakcheck"): tests whose code has ownership rules worth checking
# and frees what it makes before the process ends. Elsewhere the process-wide singletons and Qt's platform
# plug-ins, which are never freed, would bury any real report. cmake/lsan.supp holds what Qt itself
# leaves. UNSANITIZED names why a test cannot run under the sanitizers: a sanitizer build keeps it as a
# disabled test, listed in ctest's summary as not run.
function(lumidesk_add_test name)
    cmake_parse_arguments(T "XVFB;REALTIME;LEAK_CHECKS" "TIMEOUT;UNSANITIZED" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${LUMIDESK_TEST_SUPPORT_DIR})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    set(_options)
    foreach(_option XVFB REALTIME LEAK_CHECKS)
        if(T_${_option})
            list(APPEND _options ${_option})
        endif()
    endforeach()
    foreach(_value TIMEOUT UNSANITIZED)
        if(DEFINED T_${_value})
            list(APPEND _options ${_value} "${T_${_value}}")
        endif()
    endforeach()
    lumidesk_add_test_run(${name} TARGET ${name} ${_options} ENV ${T_ENV} ARGS ${T_ARGS})
endfunction()

# lumidesk_add_test_run(<name> TARGET <test target> [XVFB] [REALTIME] [TIMEOUT <s>] [LEAK_CHECKS]
#                       [UNSANITIZED <reason>] [ENV <VAR=value...>] [ARGS <arguments...>])
#
# Registers a run of a test executable made by lumidesk_add_test with CTest, as lumidesk_add_test
# registers its own, under another name, with arguments and environment of its own (an XVFB run gets
# a display of its own): a test that covers several desktops can run as one entry per desktop, side
# by side, each well within its time.
function(lumidesk_add_test_run name)
    cmake_parse_arguments(T "XVFB;REALTIME;LEAK_CHECKS" "TARGET;TIMEOUT;UNSANITIZED" "ENV;ARGS" ${ARGN})
    if(T_XVFB)
        add_test(NAME ${name} COMMAND ${LUMIDESK_TEST_RUNNER} --xvfb $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
        set(_platform QT_QPA_PLATFORM=xcb)
        set(_label xvfb)
    else()
        add_test(NAME ${name} COMMAND ${LUMIDESK_TEST_RUNNER} $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
        set(_platform QT_QPA_PLATFORM=offscreen)
        set(_label nodisplay)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(T_REALTIME)
        list(APPEND _label realtime)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    set(_leaks)
    if(T_LEAK_CHECKS)
        list(APPEND _label leakcheck)
        set(_leaks LUMIDESK_LEAK_CHECKS=1)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${_label}"
        ENVIRONMENT "${_platform};LUMIDESK_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMIDESK_BINARY_DIR=${CMAKE_BINARY_DIR};LUMIDESK_TEST_TIMEOUT=${T_TIMEOUT};${_leaks};${T_ENV}")
    if(T_UNSANITIZED)
        lumidesk_unsanitized_test(${name} "${T_UNSANITIZED}")
    endif()
endfunction()

# lumidesk_add_bench_run(<benchmark target> [XVFB] [REALTIME] [TIMEOUT <s>] [ARGS <arguments...>])
#
# A short run of a benchmark program, registered with CTest as <benchmark target>_quick with the
# arguments that keep it short (small sizes, or --quick), the way lumidesk_add_test_run registers a
# test: a benchmark that stops running to its end and printing its figures fails the suite, rather
# than going unseen until someone next measures. The figures of a short run mean nothing. Carries the
# label "bench" beside the others, so a run can leave these out (ctest -LE bench) or take only them.
function(lumidesk_add_bench_run target)
    if(NOT LUMIDESK_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(B "XVFB;REALTIME" "TIMEOUT" "ARGS" ${ARGN})
    set(_options)
    foreach(_option XVFB REALTIME)
        if(B_${_option})
            list(APPEND _options ${_option})
        endif()
    endforeach()
    if(NOT B_TIMEOUT)
        set(B_TIMEOUT 120)
    endif()
    lumidesk_add_test_run(${target}_quick TARGET ${target} TIMEOUT ${B_TIMEOUT} ${_options} ARGS ${B_ARGS})
    set_property(TEST ${target}_quick APPEND PROPERTY LABELS bench)
endfunction()

# In a sanitizer build, keeps a test that cannot run under the sanitizers as a disabled one, and says why
# when the build is configured.
function(lumidesk_unsanitized_test name reason)
    if(LUMIDESK_SANITIZE)
        set_tests_properties(${name} PROPERTIES DISABLED TRUE)
        message(STATUS "${name} does not run under the sanitizers: ${reason}")
    endif()
endfunction()
