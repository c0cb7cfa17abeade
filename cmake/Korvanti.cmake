# Project-wide compiler settings and helpers for libraries, tests and benchmarks.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

find_program(KWX_CCACHE ccache)
if(KWX_CCACHE)
    # Paths under the checkout are hashed relative to it and the working folder
    # is left out of the debug info's hash, so a clone in another folder reuses
    # the objects of this one. The precompiled headers' defines and timestamps
    # need the sloppiness to be cached at all.
    set(KWX_CCACHE_ENV
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${KWX_CCACHE_ENV} ${KWX_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${KWX_CCACHE_ENV} ${KWX_CCACHE})
endif()

# Strict IEEE arithmetic: exact results must reproduce in both precisions.
add_compile_options(-Wall -Wextra -Wformat-security -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-msse2)
    # Four-double vector values go through memory without AVX; all our code is
    # built alike, so the ABI note is noise.
    add_compile_options(-Wno-psabi)
endif()

if(KWX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(KWX_SANITIZER_BUILD=1)
endif()
if(KWX_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(KWX_SANITIZER_BUILD=1 KWX_TSAN_BUILD=1)
endif()

find_package(Threads REQUIRED)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base core xrc)

# wx for headless code: only the base library (no GUI symbols).
add_library(kwx_wxbase INTERFACE)
target_include_directories(kwx_wxbase SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(kwx_wxbase INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(kwx_wxbase INTERFACE ${wxWidgets_CXX_FLAGS})
set(KWX_WX_BASE_LIBS)
set(KWX_WX_ALL_LIBS ${wxWidgets_LIBRARIES})
foreach(lib IN LISTS wxWidgets_LIBRARIES)
    # wx-config names every library as a flag: keep the flags but the GUI's -lwx_.
    if(lib MATCHES "wx_baseu-3" OR (lib MATCHES "^-" AND NOT lib MATCHES "^-lwx_"))
        list(APPEND KWX_WX_BASE_LIBS ${lib})
    endif()
endforeach()
target_link_libraries(kwx_wxbase INTERFACE ${KWX_WX_BASE_LIBS} Threads::Threads)

add_library(kwx_wxgui INTERFACE)
target_link_libraries(kwx_wxgui INTERFACE kwx_wxbase ${KWX_WX_ALL_LIBS})

# kwx_add_library(name SOURCES ... [DEPS ...])
function(kwx_add_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# kwx_add_test(name SOURCES ... [DEPS ...]): a GoogleTest binary registered with CTest.
# Every test runs with KORVANTI_SHARED_DIR pointing at a fresh temporary folder.
function(kwx_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE kwx_test_support ${A_DEPS} GTest::gtest)
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 600)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS headless)
endfunction()

# kwx_add_bench(name SOURCES ... [DEPS ...]): a Google Benchmark binary, never run by CTest.
function(kwx_add_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})

    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Build speed: every target's sources compile in batches (one unity file per
# batch), and the toolkit's and the test framework's headers are parsed once
# per tree into a precompiled header that every target of its kind reuses.
# The batch files are our own rather than CMake's unity build, whose files name
# each source by its absolute path: ours name them relative to the batch, so a
# clone in another folder compiles the same text and reuses the cached objects.
option(KWX_UNITY "Compile each target's sources in batches" ON)
set(KWX_UNITY_BATCH 8 CACHE STRING "Sources per batch")
include(KorvantiUnity)
include(KorvantiBuildPath)
option(KWX_PCH "Precompiled headers for the toolkit and the test framework" ON)

set(KWX_PCH_STD <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <limits> <map> <memory> <mutex> <string> <thread> <vector>)
set(KWX_PCH_WXBASE <wx/string.h> <wx/filename.h> <wx/log.h> <wx/utils.h> <wx/intl.h> <wx/thread.h>)
set(KWX_PCH_WXGUI ${KWX_PCH_WXBASE} <wx/wx.h> <wx/xrc/xmlres.h> <wx/dcclient.h> <wx/dcmemory.h> <wx/image.h>)
set(KWX_PCH_GTEST <gtest/gtest.h>)

# kwx_pch_donor(name EXECUTABLE|LIBRARY LINK ... HEADERS ...): a target whose only
# job is to build the precompiled header that others reuse. Executables and
# libraries need their own (-fPIE against -fPIC).
function(kwx_pch_donor name kind)
    cmake_parse_arguments(A "" "" "LINK;HEADERS" ${ARGN})
    set(src ${CMAKE_BINARY_DIR}/kwx_pch/${name}.cpp)
    if(kind STREQUAL "EXECUTABLE")
        file(CONFIGURE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
        add_executable(${name} ${src})
    else()
        file(CONFIGURE OUTPUT ${src} CONTENT "// The precompiled header's own unit.\n")
        add_library(${name} STATIC ${src})
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE ${A_LINK})
    set(headers)
    foreach(h IN LISTS A_HEADERS)
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# What a target links, directly or through the libraries it links.
function(kwx_link_closure target out)
    set(seen)
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo t)
        if(NOT TARGET ${t} OR t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(type ${t} TYPE)
        set(libs)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(l ${t} LINK_LIBRARIES)
            if(l)
                list(APPEND libs ${l})
            endif()
        endif()
        get_target_property(l ${t} INTERFACE_LINK_LIBRARIES)
        if(l)
            list(APPEND libs ${l})
        endif()
        foreach(lib IN LISTS libs)
            # Generator expressions like $<LINK_ONLY:x> name a library too.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
            if(TARGET ${lib})
                get_target_property(alias ${lib} ALIASED_TARGET)
                if(alias)
                    set(lib ${alias})
                endif()
                list(APPEND todo ${lib})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kwx_targets_in dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        kwx_targets_in(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The test programs whose tests the sanitizer stage of scripts/test-all.sh does
# not select (GUI tests apart from the panels and the plug-in editors' lifetimes,
# the JACK and stress tests); with KWX_SANITIZER_SUBSET a sanitizer tree leaves
# them out of its default build. Their tests then show as not built.
option(KWX_SANITIZER_SUBSET "Build only the test programs the sanitizer stage runs" OFF)
set(KWX_SANITIZER_UNUSED
    test_kvn_gui test_kvn_header test_kvn_rack_edit test_kvn_tweak_gui test_kvn_live_dialogs test_kvn_live_jack
    test_kwx_lv2_gtk2host test_kwx_lv2_jalv test_kwxGuiShellParts test_kwxDllAppInWxHost test_kwxHostingX11
    test_kwxBitmapGui test_kwxGraphGui test_kwxControlGui test_kwxControlTextGui test_kwxSkinnedControlsGui
    test_kwxDropDownGui test_kwxCircuitPartEditorsGui test_kwxMeasureDialogsGui test_kwxModelEditorsGui
    test_kwx_editors_stress test_kwxSliderGui)

# kwx_mark_sources(targets list property): sets property on every source of the
# targets whose path below the checkout is in the list.
function(kwx_mark_sources targets list property)
    foreach(t IN LISTS targets)
        get_target_property(sources ${t} SOURCES)
        get_target_property(dir ${t} SOURCE_DIR)
        if(NOT sources)
            continue()
        endif()
        foreach(src IN LISTS sources)
            if(src MATCHES "^\\$<")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
            cmake_path(RELATIVE_PATH abs BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
            if(rel IN_LIST ${list})
                set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES ${property} ON)
            endif()
        endforeach()
    endforeach()
endfunction()

# kwx_batch_sources(target): the target's C++ sources, but those of
# KWX_UNITY_ALONE, compile in batches of KWX_UNITY_BATCH, each one file that
# includes its sources by their paths relative to it.
function(kwx_batch_sources t)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR t MATCHES "^kwx_pch_")
        return()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(bin ${t} BINARY_DIR)
    set(batched)
    foreach(src IN LISTS sources)
        if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
        cmake_path(RELATIVE_PATH abs BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
        if(rel IN_LIST KWX_UNITY_ALONE OR NOT EXISTS ${abs})
            continue()
        endif()
        list(APPEND batched ${abs})
    endforeach()
    # Even a single source goes in a batch: a source that one target batches is
    # no longer compiled by itself in its folder, for any target there.
    if(NOT batched)
        return()
    endif()
    set(batch_dir ${bin}/kwx_batches/${t})
    set(index 0)
    set(n 0)
    set(content "")
    set(batch_files)
    foreach(abs IN LISTS batched)
        file(RELATIVE_PATH rel ${batch_dir} ${abs})
        # Inside a batch every source counts as an included file, for which the
        # compiler warns that a test derived from a file-local fixture has
        # internal linkage; in the source's own unit that is what it means.
        if(n EQUAL 0)
            set(content "// Generated: one batch of ${t}'s sources.\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n")
        endif()
        string(APPEND content "#include \"${rel}\"\n")
        set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR n "${n} + 1")
        if(n EQUAL KWX_UNITY_BATCH)
            file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cxx CONTENT "${content}")
            list(APPEND batch_files ${batch_dir}/batch_${index}.cxx)
            math(EXPR index "${index} + 1")
            set(n 0)
        endif()
    endforeach()
    if(n GREATER 0)
        file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cxx CONTENT "${content}")
        list(APPEND batch_files ${batch_dir}/batch_${index}.cxx)
    endif()
    target_sources(${t} PRIVATE ${batch_files})
endfunction()

# Called once every target exists: each C++ target that uses the toolkit or
# the test framework reuses the one precompiled header of its kind.
function(kwx_finish_targets)
    kwx_targets_in(${CMAKE_SOURCE_DIR} all_targets)
    if(KWX_UNITY)
        foreach(t IN LISTS all_targets)
            kwx_batch_sources(${t})
        endforeach()
    endif()
    if(KWX_SANITIZER_SUBSET)
        foreach(t IN LISTS KWX_SANITIZER_UNUSED)
            if(TARGET ${t})
                set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL ON)
            endif()
        endforeach()
    endif()
    if(NOT KWX_PCH)
        return()
    endif()
    kwx_mark_sources("${all_targets}" KWX_PCH_ALONE SKIP_PRECOMPILE_HEADERS)
    set(gtest_real GTest::gtest)
    if(TARGET GTest::gtest)
        get_target_property(aliased GTest::gtest ALIASED_TARGET)
        if(aliased)
            set(gtest_real ${aliased})
        endif()
    endif()
    set(link_base kwx_wxbase)
    set(link_gui kwx_wxgui)
    set(link_test GTest::gtest)
    set(link_test_base GTest::gtest kwx_wxbase)
    set(link_test_gui GTest::gtest kwx_wxgui)
    set(headers_base ${KWX_PCH_STD} ${KWX_PCH_WXBASE})
    set(headers_gui ${KWX_PCH_STD} ${KWX_PCH_WXGUI})
    set(headers_test ${KWX_PCH_STD} ${KWX_PCH_GTEST})
    set(headers_test_base ${KWX_PCH_STD} ${KWX_PCH_WXBASE} ${KWX_PCH_GTEST})
    set(headers_test_gui ${KWX_PCH_STD} ${KWX_PCH_WXGUI} ${KWX_PCH_GTEST})
    foreach(t IN LISTS all_targets)
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
           OR t MATCHES "^kwx_pch_")
            continue()
        endif()
        get_target_property(skip ${t} KWX_NO_PCH)
        if(skip)
            continue()
        endif()
        kwx_link_closure(${t} closure)
        set(kind "")
        if(kwx_wxgui IN_LIST closure)
            set(kind _gui)
        elseif(kwx_wxbase IN_LIST closure)
            set(kind _base)
        endif()
        if(KWX_BUILD_TESTS AND (gtest_real IN_LIST closure OR GTest::gtest IN_LIST closure))
            set(kind test${kind})
        elseif(kind)
            string(SUBSTRING ${kind} 1 -1 kind)
        else()
            continue()
        endif()
        if(type STREQUAL "EXECUTABLE")
            set(donor kwx_pch_${kind}_exe)
            set(donor_type EXECUTABLE)
        else()
            set(donor kwx_pch_${kind})
            set(donor_type LIBRARY)
        endif()
        if(NOT TARGET ${donor})
            kwx_pch_donor(${donor} ${donor_type} LINK ${link_${kind}} HEADERS ${headers_${kind}})
        endif()
        target_precompile_headers(${t} REUSE_FROM ${donor})
    endforeach()
endfunction()
