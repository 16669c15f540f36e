# cmake -DNM=<nm> -DAPP=<executable> -P CheckNoTestCode.cmake
# Fails when the executable carries a test double, the test pictures or the UI harness: they
# belong to the test-support libraries, which the app must never link.
execute_process(COMMAND ${NM} -C ${APP} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${APP}")
endif()
set(names "ManualClock|ManualTimer|Fake[A-Z]|TestPlatform|MemoryPreferencesStore|TestPictures")
string(REGEX MATCHALL "[^\n]*(${names}|UiHarness)[^\n]*" found "${symbols}")
if(found)
    list(LENGTH found count)
    list(GET found 0 first)
    message(FATAL_ERROR "${APP} holds ${count} symbols of test code, e.g. ${first}")
endif()
