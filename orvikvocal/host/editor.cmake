# The editor: platform-free logic (layout, hit test, gestures, shape list) and,
# on Windows, the thin Win32 layer over it.
add_library(orvikvocal_editor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EditorWindowStub.cpp
)
target_include_directories(orvikvocal_editor PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(orvikvocal_editor PUBLIC orvikvocal_engine)
