# Source lists are globbed per package folder so that a new file needs no edit here; CONFIGURE_DEPENDS
# makes the build notice added or removed files.
function(tavro_glob out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(tavro_glob_qml out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qml" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.js")
    list(APPEND result ${found})
  endforeach()
  # A QML file that declares "pragma Singleton" is registered as a singleton without further listing.
  foreach(f IN LISTS result)
    if(f MATCHES "\\.qml$")
      file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${f}" singleton REGEX "^pragma Singleton")
      if(singleton)
        set_source_files_properties("${f}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A package folder that has no sources yet still gets its library, so dependants link unchanged.
function(tavro_ensure_sources var name)
  if(NOT ${var})
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "// This package folder has no sources yet.\n")
    endif()
    set(${var} "${stub}" PARENT_SCOPE)
  endif()
endfunction()

# Precompiled headers: most of the compile time of a translation unit here went to parsing the same Qt
# headers again. Each library precompiles the headers of its level once; the test programs, about a
# hundred, share two precompiled headers (tests of the core, tests that show QML) built once each. A
# shared one is only used where the compile flags and definitions are those it was made with, so each
# holder target links what the tests of its group link. Only our own headers are left out, since they
# change every day.
set(TAVRO_PCH_CORE <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
  <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant> <QColor> <QImage>)
set(TAVRO_PCH_NET <QNetworkAccessManager> <QNetworkReply> <qcoro/qcorotask.h> <qcoro/qcoronetworkreply.h>)
set(TAVRO_PCH_UI <QGuiApplication> <QQmlComponent> <QQmlContext> <QQmlEngine> <QQuickItem> <QQuickWindow>)
set(TAVRO_PCH_TEST <QtTest> <QSignalSpy> <QTemporaryDir>)

# tavro_precompile(target [NETWORK] [UI] [TEST]): the levels of headers the target's sources use.
function(tavro_precompile target)
  if(NOT TAVRO_PCH)
    return()
  endif()
  cmake_parse_arguments(P "NETWORK;UI;TEST" "" "" ${ARGN})
  set(headers ${TAVRO_PCH_CORE})
  foreach(level NETWORK UI TEST)
    if(P_${level})
      list(APPEND headers ${TAVRO_PCH_${level}})
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Unity builds: the sources of a library instantiate the same templates (the row models, Qt's containers,
# QCoro's tasks) and read the same project headers, and the compiler generated that code again for each
# file. Compiled in batches they are generated once a batch, at well under half the work. A batch keeps a
# few files, so a build still has units enough to run in parallel and a change recompiles its batch only.
set(TAVRO_UNITY_BATCH 8 CACHE STRING "Source files per unity batch of the project's libraries (0: unity builds off)")
function(tavro_unity target)
  if(TAVRO_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVRO_UNITY_BATCH})
    # g++ warns of a coroutine frame that holds a type of an anonymous namespace whenever the source is
    # not the unit's main file, which in a batch none is; the frame never leaves the batch's unit.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Test programs are run, not profiled: their own code is built at -O1, which costs about a quarter less
# to compile than -O2, while the libraries they test keep the configuration's optimisation.
set(TAVRO_TEST_OPTIMIZE $<$<AND:$<CONFIG:Release,RelWithDebInfo>,$<CXX_COMPILER_ID:GNU,Clang>>:-O1>)

# A test program's only meta-object code is its own source's, which the source includes as
# "<name>.moc". Automoc made a step of its own for each program (the compiler's predefined macros, a scan,
# a dependency file) and an empty file to compile; over a hundred programs in two builds that was minutes
# of a small machine's time. Moc runs here once per source instead, as a plain build rule.
function(_tavro_test_target name sources)
  target_compile_options(${name} PRIVATE ${TAVRO_TEST_OPTIMIZE})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  set(moc_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_moc")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path "${src}" ABSOLUTE)
    get_filename_component(base "${src}" NAME_WE)
    file(STRINGS "${path}" includes_moc REGEX "^#include \"${base}\\.moc\"")
    if(includes_moc)
      qt6_generate_moc("${path}" "${moc_dir}/${base}.moc" TARGET ${name})
      target_sources(${name} PRIVATE "${moc_dir}/${base}.moc")
    endif()
  endforeach()
  target_include_directories(${name} PRIVATE "${moc_dir}")
endfunction()

# The holder of a test group's shared precompiled header: a program that is never run, linked like the
# group's tests so that its flags are theirs.
function(_tavro_test_pch_holder holder)
  if(TARGET ${holder})
    return()
  endif()
  set(src "${PROJECT_BINARY_DIR}/${holder}.cpp")
  if(NOT EXISTS "${src}")
    file(WRITE "${src}" "int main() { return 0; }\n")
  endif()
  add_executable(${holder} EXCLUDE_FROM_ALL "${src}")
  set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_compile_options(${holder} PRIVATE ${TAVRO_TEST_OPTIMIZE})
  target_link_libraries(${holder} PRIVATE Qt6::Test tavro_test_support ${ARGN})
  if(ARGN)
    tavro_precompile(${holder} NETWORK UI TEST)
  else()
    tavro_precompile(${holder} NETWORK TEST)
  endif()
endfunction()

function(_tavro_test_pch name libs)
  if(NOT TAVRO_PCH)
    return()
  endif()
  set(ui FALSE)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^tavro_(mobile|desktop)_ui")
      set(ui TRUE)
    endif()
  endforeach()
  if(ui)
    _tavro_test_pch_holder(tavro_test_pch_ui ${TAVRO_UI_LIBS})
    target_precompile_headers(${name} REUSE_FROM tavro_test_pch_ui)
  else()
    _tavro_test_pch_holder(tavro_test_pch)
    target_precompile_headers(${name} REUSE_FROM tavro_test_pch)
  endif()
endfunction()

# The CTest properties every test shares: its environment, QML warnings as failures (anything located
# at "file.qml:line": real faults that QtTest would otherwise let pass), a request that the fake backend
# refused for an unpaired surrogate in its body (broken text on the wire) and, in the sanitizer build, the
# sanitizers' options. A sanitizer ends the process with a failing status on a report; the expression
# also fails a test whose report was written by a process whose status is not the test's.
# leaks: "on", "full" (leak stacks unwound through Qt's own frames, see tavro_add_test) or "off".
# A QML warning names its place as "file.qml:line"; the tests and the real client under the GUI smoke
# test are held to the same rule.
set(TAVRO_QML_WARNING "\\.qml:[0-9]+")

function(_tavro_test_properties name env leaks)
  set(fail "${TAVRO_QML_WARNING}|FakeBackend refused a body with an unpaired surrogate")
  if(TAVRO_SANITIZE)
    set(asan "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1")
    if(leaks STREQUAL "off")
      string(APPEND asan ":detect_leaks=0")
    else()
      string(APPEND asan ":detect_leaks=1")
      if(leaks STREQUAL "full")
        string(APPEND asan ":fast_unwind_on_malloc=0")
      endif()
    endif()
    list(APPEND env
      "ASAN_OPTIONS=${asan}"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
    string(APPEND fail "|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${env}"
    FAIL_REGULAR_EXPRESSION "${fail}"
    TIMEOUT 300)
endfunction()

# QtTest executable run by CTest offscreen. SCENE_GRAPH_PICTURES marks a test whose QML shows pictures:
# the software scene graph keeps their textures past the window without deleting them, and the
# suppression that names it (tests/lsan.supp) can only see that frame when leak stacks are unwound
# through Qt's frame-pointer-less code, which is slower.
function(tavro_add_test name)
  cmake_parse_arguments(T "SCENE_GRAPH_PICTURES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test tavro_test_support ${T_LIBS})
  _tavro_test_target(${name} "${T_SOURCES}")
  _tavro_test_pch(${name} "${T_LIBS}")
  add_test(NAME ${name} COMMAND ${name})
  if(T_SCENE_GRAPH_PICTURES)
    set(leaks full)
  else()
    set(leaks on)
  endif()
  _tavro_test_properties(${name}
    "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Material;LC_ALL=C.UTF-8;TZ=Asia/Shanghai"
    ${leaks})
endfunction()

# QtTest executable run by CTest in a real window: its own Xvfb display, the xcb platform and the
# default (OpenGL) scene graph, where popups, layers and shadows behave as on a desktop and unlike
# offscreen. Without leak detection: the GL driver that xcb loads leaves allocations behind when it is
# unloaded, where no suppression can name it, and unwinding through it deadlocks; the same views run
# leak-checked offscreen.
# SHARDS n splits a program whose table of cases runs for minutes into n tests, name_shard0 to
# name_shard<n-1>, that run side by side (tests/support/test_shard.h).
function(tavro_add_window_test name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test tavro_test_support ${T_LIBS})
  _tavro_test_target(${name} "${T_SOURCES}")
  _tavro_test_pch(${name} "${T_LIBS}")
  set(env "QT_QUICK_CONTROLS_STYLE=Material;LC_ALL=C.UTF-8;TZ=Asia/Shanghai")
  if(NOT T_SHARDS)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/on_xvfb $<TARGET_FILE:${name}>)
    _tavro_test_properties(${name} "${env}" off)
    return()
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(k RANGE ${last})
    add_test(NAME ${name}_shard${k} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/on_xvfb $<TARGET_FILE:${name}>)
    _tavro_test_properties(${name}_shard${k} "${env};TAVRO_TEST_SHARD=${k}/${T_SHARDS}" off)
  endforeach()
endfunction()

# Qt 6.4's generated QML type registration includes every QML_ELEMENT header by its bare file name, so
# the folders of a QML module's headers go on its include path.
function(tavro_qml_header_dirs target)
  set(dirs)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\.h$")
      get_filename_component(dir "${src}" DIRECTORY)
      list(APPEND dirs "${dir}")
    endif()
  endforeach()
  if(dirs)
    list(REMOVE_DUPLICATES dirs)
    target_include_directories(${target} PRIVATE ${dirs})
  endif()
endfunction()
