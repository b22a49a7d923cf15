# The user guide: its French Markdown source rendered to UserGuide.pdf at
# build time and compiled in as ":/UserGuide.pdf".
add_executable(makeguide ${PROJECT_SOURCE_DIR}/tools/makeguide/main.cpp)
target_link_libraries(makeguide PRIVATE Qt6::Gui)

set(guide_source ${CMAKE_CURRENT_SOURCE_DIR}/UserGuide.md)
set(guide_pdf ${CMAKE_CURRENT_BINARY_DIR}/UserGuide.pdf)
add_custom_command(OUTPUT ${guide_pdf}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:makeguide> ${guide_source} ${guide_pdf}
    DEPENDS makeguide ${guide_source}
    COMMENT "Rendering the user guide"
    VERBATIM)
set_source_files_properties(${guide_pdf} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS UserGuide.pdf)
qt_add_resources(kartovex_resources kartovex_guide PREFIX / BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${guide_pdf})
