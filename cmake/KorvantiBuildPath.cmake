# Paths of the build tree in compile definitions, found at run time.
#
# A definition holding the absolute build or source folder makes every clone
# in another folder miss the compiler cache (and a cached object would name
# the first clone's folder). Such definitions name a path relative to the
# build root instead, which kwxBuildPath() (tests/support) joins with the
# build root it finds above the running program.

# kwx_build_path_definitions(target NAME path [NAME path ...]): defines NAME as
# kwxBuildPath("path relative to CMAKE_BINARY_DIR"), a const char* expression.
# path is a plain path (in the build or the source tree) or a generator
# expression such as $<TARGET_FILE:x>. The sources that use NAME include
# kwxBuildPath.h.
function(kwx_build_path_definitions target)
    set(args ${ARGN})
    list(LENGTH args n)
    math(EXPR odd "${n} % 2")
    if(n EQUAL 0 OR odd)
        message(FATAL_ERROR "kwx_build_path_definitions(${target} ...): a path for every name")
    endif()
    set(defs)
    while(args)
        list(POP_FRONT args name path)
        if(path MATCHES "^\\$<")
            set(rel "$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>")
        elseif(IS_ABSOLUTE "${path}")
            file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${path})
        else()
            message(FATAL_ERROR "kwx_build_path_definitions(${target} ...): ${name} needs an absolute path, not '${path}'")
        endif()
        list(APPEND defs "${name}=kwxBuildPath(\"${rel}\")")
    endwhile()
    target_compile_definitions(${target} PRIVATE ${defs})
    target_link_libraries(${target} PRIVATE kwx_build_path)
endfunction()
