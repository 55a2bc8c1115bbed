# Compiles one probe source against a layer's view of src/, for the tests of
# what each layer may include: EXPECT "compiles", or "refused", when the
# compiler must stop at the include of a header the view does not hold
# (named by MISSING), and for no other reason.
#
#   cmake -DCOMPILER=c++ -DVIEW=dir -DSOURCE=file -DEXPECT=compiles|refused
#         [-DMISSING=console/console.h] -P compile_in_view.cmake
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${VIEW} ${SOURCE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
if(EXPECT STREQUAL "compiles")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${SOURCE} did not compile in ${VIEW}:\n${err}")
    endif()
elseif(EXPECT STREQUAL "refused")
    if(status EQUAL 0)
        message(FATAL_ERROR "${SOURCE} compiled in ${VIEW}, which must not hold ${MISSING}")
    endif()
    string(FIND "${err}" "${MISSING}: No such file or directory" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${SOURCE} failed in ${VIEW} for another reason than ${MISSING}:\n${err}")
    endif()
else()
    message(FATAL_ERROR "EXPECT must be compiles or refused")
endif()
