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
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KWX_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${KWX_CCACHE})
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
