# The desktop program's toolkit: one INTERFACE target for wxWidgets 3.2 on GTK3 (the libraries
# the program uses), and one for GTK itself, which the few native calls need.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview stc aui net core base)
add_library(qv_wx INTERFACE)
target_include_directories(qv_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(qv_wx INTERFACE ${wxWidgets_DEFINITIONS})
separate_arguments(qv_wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
target_compile_options(qv_wx INTERFACE ${qv_wx_flags})
target_link_libraries(qv_wx INTERFACE ${wxWidgets_LIBRARIES})

find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_package(X11 REQUIRED)
add_library(qv_gtk INTERFACE)
target_link_libraries(qv_gtk INTERFACE PkgConfig::QV_GTK3 X11::X11)
