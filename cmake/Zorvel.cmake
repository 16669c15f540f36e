# Helpers shared by every module's CMakeLists.

# Tests of a cross tree run under qemu-user, which gets a small preloaded library from
# tests/support/emulation: without it no QProcess could start there.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "qemu")
    set(ZORVEL_EMULATION_PRELOAD
        ${CMAKE_BINARY_DIR}/tests/support/emulation/libzorvel_pidfdshim.so)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_PRELOAD=${ZORVEL_EMULATION_PRELOAD})
endif()

# zorvel_screen_module(TARGET t URI Zorvel.X QML files... DEPENDENCIES uris... LIBS ...)
# A screen module: a static library of every .cpp and .h in the calling folder, and a QML module
# of its designs (under their own names) that imports QtQuick and the shell's types.
function(zorvel_screen_module)
    cmake_parse_arguments(M "" "TARGET;URI" "QML;DEPENDENCIES;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(file ${M_QML})
        get_filename_component(name ${file} NAME)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
    endforeach()
    string(REPLACE "." "/" folder ${M_URI})
    qt_add_library(${M_TARGET} STATIC)
    qt_add_qml_module(${M_TARGET}
        URI ${M_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        SOURCES ${sources}
        QML_FILES ${M_QML}
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${folder}
        IMPORT_PATH ${CMAKE_BINARY_DIR}/qml
        DEPENDENCIES QtQuick ${M_DEPENDENCIES}
        IMPORTS QtQuick Zorvel.Shell
    )
    target_include_directories(${M_TARGET} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${M_TARGET} PUBLIC ${M_LIBS} Qt6::Quick)
endfunction()

# zorvel_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# A QtTest executable registered with CTest, run offscreen with the software renderer.
function(zorvel_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    qt_add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        ZORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(ZORVEL_EMULATION_PRELOAD)
        add_dependencies(${T_NAME} zorvel_pidfdshim)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Material;ZORVEL_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
    # A test that measures the process (its memory) learns that an emulator runs it.
    if(ZORVEL_EMULATION_PRELOAD)
        set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT ZORVEL_EMULATED=1)
    endif()
endfunction()

# zorvel_add_fuzzer(NAME name SOURCES ... LIBS ...): a libFuzzer target under ASan and UBSan.
function(zorvel_add_fuzzer)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY ZORVEL_FUZZERS ${F_NAME})
endfunction()

# zorvel_program_path(VAR target): how a test starts one of our programs as a child process.
# Natively the program itself; in a cross build (no binfmt handler on the build machine) a small
# script next to it that runs it through CMAKE_CROSSCOMPILING_EMULATOR.
function(zorvel_program_path var target)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(script ${CMAKE_BINARY_DIR}/emulated/${target})
        set(emulator "")
        foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR})
            string(APPEND emulator "'${word}' ")
        endforeach()
        file(GENERATE OUTPUT ${script}
             CONTENT "#!/bin/sh\nexec ${emulator}'$<TARGET_FILE:${target}>' \"$@\"\n"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
        set(${var} ${script} PARENT_SCOPE)
    else()
        set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    endif()
endfunction()
