# Warnings and sanitizers as INTERFACE targets, linked by every project target.
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor
        -Woverloaded-virtual -Wno-unused-parameter>
    $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wshadow=local>
    $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wshadow-uncaptured-local>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)

add_library(qv_sanitize INTERFACE)
if(QV_SANITIZE)
    target_compile_options(qv_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(qv_sanitize INTERFACE -fsanitize=address,undefined)
endif()
if(QV_TSAN)
    if(QV_SANITIZE OR QV_FUZZ)
        message(FATAL_ERROR "QV_TSAN cannot be combined with QV_SANITIZE or QV_FUZZ")
    endif()
    target_compile_options(qv_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(qv_sanitize INTERFACE -fsanitize=thread)
endif()
# Fuzz builds (clang): every project target gets coverage for libFuzzer, with ASan and UBSan.
if(QV_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QV_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    target_compile_options(qv_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(qv_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# Collects the sources of a library folder (headers beside sources; ui/ parts excluded
# for the non-wx libraries).
function(qv_glob_sources out)
    set(result)
    foreach(dir ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# A project library: warnings, sanitizers, the project root as include path.
function(qv_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE qv_warnings)
    target_link_libraries(${name} PUBLIC qv_sanitize)
endfunction()

# A library folder that has no sources yet still gives a target, so that the layers above
# can link it.
function(qv_folder_library name dir)
    cmake_parse_arguments(A "" "" "LIBS;EXCLUDE" ${ARGN})
    qv_glob_sources(srcs ${dir})
    foreach(ex ${A_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    set(has_cpp FALSE)
    foreach(s ${srcs})
        if(s MATCHES "\\.(cpp|c)$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(NOT has_cpp)
        set(stub ${PROJECT_BINARY_DIR}/generated/${name}_empty.cpp)
        file(WRITE ${stub} "// no sources yet\n")
        list(APPEND srcs ${stub})
    endif()
    qv_library(${name} SOURCES ${srcs} LIBS ${A_LIBS})
endfunction()
