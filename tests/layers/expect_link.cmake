# Builds one target and judges the result:
#   EXPECT=undefined  the build fails at the link, with an undefined reference to SYMBOL
#   EXPECT=links      the build succeeds
# A compile error, a missing target or a failure for another reason fails the test.
# cmake -DBUILD_DIR=DIR -DTARGET=NAME -DEXPECT=undefined|links [-DSYMBOL=NAME] -P expect_link.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(EXPECT STREQUAL "links")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} was expected to build and link")
  endif()
elseif(EXPECT STREQUAL "undefined")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} linked; the call up the floors went unnoticed")
  endif()
  # GNU ld and gold, then lld.
  string(FIND "${out}" "undefined reference to `${SYMBOL}'" ld)
  string(FIND "${out}" "undefined symbol: ${SYMBOL}" lld)
  if(ld EQUAL -1 AND lld EQUAL -1)
    message(FATAL_ERROR "${TARGET} failed, but not with an undefined reference to ${SYMBOL}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be undefined or links")
endif()
