# Shared build helpers of the suite.

# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt.
function(qor_add_subdirs)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  # Watch for subfolders that gain a CMakeLists.txt later.
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qor_add_test(NAME test_x LABEL subsystem [TIMEOUT seconds] SOURCES a.cpp ... LIBS lib ...)
# One GoogleTest executable; its main gives every process private settings, cache, data and
# runtime folders and the offscreen platform. TIMEOUT (120 s by default) bounds each of its tests; tests that
# run whole programs many times take more room, as a busy machine slows every start.
function(qor_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qor_test_main GTest::gtest Threads::Threads)
  # GoogleTest and Qt Core headers are parsed once for all test programs.
  target_precompile_headers(${T_NAME} REUSE_FROM qor_test_pch)
  # Test code is mostly assertion macros: -O1 compiles it much faster; the libraries keep -O2.
  target_compile_options(${T_NAME} PRIVATE -O1)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    QOR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QOR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    QOR_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
endfunction()

# qor_add_test_run(NAME entry FOR test_x LABEL subsystem FILTER gtest-filter ENV VAR=value ...)
# The tests FILTER selects once more, as one ctest entry of their own with the environment given:
# the same executable under another condition of the system (a file system without a feature).
function(qor_add_test_run)
  cmake_parse_arguments(R "" "NAME;FOR;LABEL;FILTER" "ENV" ${ARGN})
  add_test(NAME ${R_NAME} COMMAND ${R_FOR} --gtest_filter=${R_FILTER})
  set_tests_properties(${R_NAME} PROPERTIES ENVIRONMENT "${R_ENV}" LABELS "${R_LABEL}" TIMEOUT 240)
endfunction()

# qor_add_test_program(NAME prog FOR test_x SOURCES a.cpp ... LIBS lib ...)
# A small program that a test starts as a second process; built beside the tests.
function(qor_add_test_program)
  cmake_parse_arguments(P "" "NAME;FOR" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS})
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${P_FOR} ${P_NAME})
endfunction()

# qor_qt_pch(target [WIDGETS])
# Precompiles the Qt headers that nearly every file of a windowed library includes, so that the
# windows do not multiply the cold build time. Without WIDGETS only Qt Core and Gui are taken.
function(qor_qt_pch target)
  cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
  # Test programs already reuse the tests' shared set; a target takes one set only.
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(reused)
    return()
  endif()
  set(headers <QtCore/QString> <QtCore/QStringList> <QtCore/QVector> <QtCore/QList> <QtCore/QHash>
              <QtCore/QMap> <QtCore/QObject> <QtCore/QFile> <QtCore/QDir> <QtCore/QFileInfo>
              <QtCore/QTextStream> <QtCore/QSettings> <QtCore/QTimer> <QtCore/QDebug>
              <QtGui/QColor> <QtGui/QPainter> <QtGui/QPainterPath> <QtGui/QImage> <QtGui/QFont>
              <vector> <string> <memory> <algorithm> <functional> <cmath>)
  if(P_WIDGETS)
    list(APPEND headers <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QMainWindow>
                        <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLineEdit>
                        <QtWidgets/QComboBox> <QtWidgets/QCheckBox> <QtWidgets/QSpinBox>
                        <QtWidgets/QDoubleSpinBox> <QtWidgets/QBoxLayout> <QtWidgets/QGridLayout>
                        <QtWidgets/QFormLayout> <QtWidgets/QGroupBox> <QtWidgets/QMenu>
                        <QtWidgets/QToolBar> <QtWidgets/QTableWidget> <QtWidgets/QTreeWidget>
                        <QtWidgets/QListWidget> <QtWidgets/QStackedWidget> <QtWidgets/QScrollArea>
                        <QtWidgets/QSplitter> <QtWidgets/QMessageBox> <QtWidgets/QFileDialog>
                        <QtWidgets/QApplication> <QtWidgets/QDialogButtonBox> <QtWidgets/QTabWidget>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
