# The cash-book posting choice and the sales invoice batch list, with
# their tests in the folder's test program.
target_sources(${room_library} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/post_choice.cpp ${CMAKE_CURRENT_LIST_DIR}/inv_batch_print.cpp)
if(TARGET common_batches_tests)
  target_sources(common_batches_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/post_choice_test.cpp ${CMAKE_CURRENT_LIST_DIR}/inv_batch_print_test.cpp
    ${PROJECT_SOURCE_DIR}/records/catalogue/catalogue_test_support.cpp)
endif()
