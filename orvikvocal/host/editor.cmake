# The editor: platform-free logic (layout, mouse rules, the picture as a list of
# shapes) and, on Windows, the thin Win32 layer over it.
add_library(orvikvocal_editor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EditorLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorPainter.cpp
)
if(VOCAL_WINDOWS)
  target_sources(orvikvocal_editor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/EditorGdiCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorWindowWin32.cpp
  )
  target_compile_definitions(orvikvocal_editor PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(orvikvocal_editor PUBLIC user32 gdi32)
else()
  target_sources(orvikvocal_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EditorWindowStub.cpp)
endif()
target_include_directories(orvikvocal_editor PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(orvikvocal_editor PUBLIC orvikvocal_engine)
