# The Qt headers the tests read, compiled once for every set of Qt modules
# the tests use: most of a test's build time goes to these headers. A
# header compiled with other macros (QT_GUI_LIB, VORNEL_VERSION ...) is not
# usable, so each set of modules and macros has its own, which the other
# tests of the set reuse.
set(vornel_test_headers_Core <QTest> <QObject> <QString> <QByteArray> <QFile> <QDir> <QTemporaryDir> <QProcess>
                             <string> <vector>)
set(vornel_test_headers_Gui <QImage> <QColor> <QPainter>)
set(vornel_test_headers_Widgets <QApplication> <QWidget> <QLabel> <QLineEdit> <QPushButton>)
set(vornel_test_headers_PrintSupport <QPrinter>)

# The Qt modules the target's sources use, and the macros they get.
function(vornel_qt_modules target out macros_out)
  get_target_property(todo ${target} LINK_LIBRARIES)
  get_target_property(macros ${target} COMPILE_DEFINITIONS)
  set(seen)
  set(modules)
  while(todo)
    list(POP_FRONT todo lib)
    # $<LINK_ONLY:...> and other expressions bring no macros.
    if(lib MATCHES "^\\$<" OR lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6::(.+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    endif()
    get_target_property(defs ${lib} INTERFACE_COMPILE_DEFINITIONS)
    if(defs)
      list(APPEND macros ${defs})
    endif()
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND todo ${next})
    endif()
  endwhile()
  list(SORT modules)
  list(REMOVE_DUPLICATES macros)
  list(SORT macros)
  set(${out} ${modules} PARENT_SCOPE)
  set(${macros_out} ${macros} PARENT_SCOPE)
endfunction()

# Runs once every test of the folder is defined.
function(vornel_precompile_test_headers)
  get_property(tests GLOBAL PROPERTY VORNEL_TESTS)
  foreach(test ${tests})
    # moc's collection file of a test is empty (each test includes its own
    # .moc): loading the header image costs it a second for nothing.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${test}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    vornel_qt_modules(${test} modules macros)
    string(MD5 key "${modules}|${macros}")
    if(DEFINED vornel_pch_${key})
      target_precompile_headers(${test} REUSE_FROM ${vornel_pch_${key}})
    else()
      set(vornel_pch_${key} ${test})
      set(headers)
      foreach(module Core Gui Widgets PrintSupport)
        if(module IN_LIST modules)
          list(APPEND headers ${vornel_test_headers_${module}})
        endif()
      endforeach()
      target_precompile_headers(${test} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL vornel_precompile_test_headers)
