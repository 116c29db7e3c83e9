# The Linux VST3 bundle: QUILLOVAR.vst3/Contents/x86_64-linux/QUILLOVAR.so plus Contents/Resources.
set(QV_BUNDLE_DIR ${CMAKE_BINARY_DIR}/QUILLOVAR.vst3 CACHE INTERNAL "")
set(QV_BUNDLE_SO ${QV_BUNDLE_DIR}/Contents/x86_64-linux/QUILLOVAR.so CACHE INTERNAL "")

add_library(QUILLOVAR MODULE ${CMAKE_SOURCE_DIR}/cmake/bundle_anchor.cpp)
set_target_properties(QUILLOVAR PROPERTIES
  PREFIX "" OUTPUT_NAME QUILLOVAR SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${QV_BUNDLE_DIR}/Contents/x86_64-linux)
# The entry points live in static libraries: keep every object so the exports survive.
target_link_libraries(QUILLOVAR PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_plugin>" "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_editor>" qv_warnings)
# qv_plugin also brings qv_editor as a plain item; here the whole-archive one wins.
set_property(TARGET QUILLOVAR PROPERTY LINK_LIBRARY_OVERRIDE_qv_editor WHOLE_ARCHIVE)
# Export only the module's entry points: also keeps libstdc++'s unique symbols local, so hosts can unload it.
target_link_options(QUILLOVAR PRIVATE -Wl,--no-undefined -Wl,-z,defs
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/platform/vst3/exports.map)
set_property(TARGET QUILLOVAR APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/vst3/exports.map)
add_custom_command(TARGET QUILLOVAR POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_BUNDLE_DIR}/Contents/Resources)
add_dependencies(QUILLOVAR qv_resources)

# Where `cmake --install` puts the bundle. A leading ~ stands for the home of the user who installs,
# resolved at install time, so one build tree installs for whoever runs the install step.
set(QV_INSTALL_VST3_DIR "~/.vst3" CACHE STRING "Folder the bundle is installed into (~ = the installing user's home)")
install(CODE "
  string(REGEX REPLACE \"^~\" \"\$ENV{HOME}\" qv_vst3_dir \"${QV_INSTALL_VST3_DIR}\")
  file(INSTALL \"${QV_BUNDLE_DIR}\" DESTINATION \"\${qv_vst3_dir}\" USE_SOURCE_PERMISSIONS)
")
