# The Qt headers the tests read, compiled once for every set of Qt modules
# the tests use: most of a test's build time goes to these headers. A
# header compiled with other Qt macros (QT_GUI_LIB ...) is not usable, so
# each set of modules has its own, which the other tests of the set reuse.
set(vornel_test_headers_Core <QTest> <QObject> <QString> <QByteArray> <QFile> <QDir> <QTemporaryDir> <QProcess>
                             <string> <vector>)
set(vornel_test_headers_Gui <QImage> <QColor> <QPainter>)
set(vornel_test_headers_Widgets <QApplication> <QWidget> <QLabel> <QLineEdit> <QPushButton>)

# The Qt modules the target's sources use, and the macros they get.
function(vornel_qt_modules target out macros_out)
  vornel_link_closure(${target} libs macros)
  set(modules)
  foreach(lib ${libs})
    if(lib MATCHES "^Qt6::(.+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT modules)
  list(SORT macros)
  set(${out} ${modules} PARENT_SCOPE)
  set(${macros_out} ${macros} PARENT_SCOPE)
endfunction()

# Runs once every test of the folder is defined. Macros the Qt headers do
# not read (VORNEL_VERSION, QT_PRINTSUPPORT_LIB) make no set of their own:
# the compiler takes a set made with fewer macros than the test has (and
# says so with -Winvalid-pch when it cannot), so the test of the group
# with the fewest macros makes it.
function(vornel_precompile_test_headers)
  get_property(tests GLOBAL PROPERTY VORNEL_TESTS)
  set(keys)
  foreach(test ${tests})
    vornel_qt_modules(${test} modules macros)
    list(REMOVE_ITEM modules PrintSupport)
    set(qt_macros ${macros})
    list(FILTER qt_macros INCLUDE REGEX "QT_")
    list(FILTER qt_macros EXCLUDE REGEX "QT_PRINTSUPPORT_LIB")
    string(MD5 key "${modules}|${qt_macros}")
    list(LENGTH macros weight)
    if(NOT DEFINED owner_${key})
      list(APPEND keys ${key})
      set(modules_${key} ${modules})
      set(owner_${key} ${test})
      set(weight_${key} ${weight})
    elseif(weight LESS weight_${key})
      set(owner_${key} ${test})
      set(weight_${key} ${weight})
    endif()
    list(APPEND members_${key} ${test})
  endforeach()
  foreach(key ${keys})
    set(headers)
    foreach(module Core Gui Widgets)
      if(module IN_LIST modules_${key})
        list(APPEND headers ${vornel_test_headers_${module}})
      endif()
    endforeach()
    target_precompile_headers(${owner_${key}} PRIVATE ${headers})
    foreach(test ${members_${key}})
      if(NOT test STREQUAL owner_${key})
        target_precompile_headers(${test} REUSE_FROM ${owner_${key}})
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL vornel_precompile_test_headers)
