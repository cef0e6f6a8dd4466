# add_tarvex_test(name SOURCES ... [LIBS ...] [GUI])
# Registers one GoogleTest executable with ctest. GUI tests get a QApplication
# on the offscreen platform; the others a QCoreApplication.
function(add_tarvex_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE tarvex_gui_test_main)
  else()
    target_link_libraries(${name} PRIVATE tarvex_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEX_BUILD_DIR=${PROJECT_BINARY_DIR};TARVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVEX_PLAYER_MODULE=$<TARGET_FILE:tarvex_player>")
  # Whatever plays loads the player module from the build tree.
  add_dependencies(${name} tarvex_player)
endfunction()
