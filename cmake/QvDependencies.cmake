# Every dependency comes from a Debian package and is used where the package puts it.
# A missing one stops the configure step and names the package to install.

function(qv_require_path out path package)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "QUILLOVAR needs ${path}: install the Debian package '${package}' (sudo apt-get install ${package})")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

qv_require_path(QV_VST3_SDK_DIR
  /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstaudioprocessor.h
  juce-modules-source-data)
set(QV_VST3_SDK_DIR /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK)

# The editor: NanoVG, stb, the font, Xlib, GL/GLX/EGL, fontconfig.
qv_require_path(QV_NANOVG_DIR /usr/share/dpf/dgl/src/nanovg/nanovg.c dpf-source)
set(QV_NANOVG_DIR /usr/share/dpf/dgl/src/nanovg)
qv_require_path(QV_STB_DIR /usr/include/stb/stb_image.h libstb-dev)
set(QV_STB_DIR /usr/include/stb)
qv_require_path(QV_ROBOTO_TTF
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf fonts-roboto-unhinted)
find_package(X11 QUIET)
if(NOT X11_FOUND)
  message(FATAL_ERROR "QUILLOVAR's editor needs Xlib: install the Debian package 'libx11-dev'")
endif()
find_package(OpenGL QUIET COMPONENTS OpenGL GLX EGL)
if(NOT OpenGL_OpenGL_FOUND OR NOT OpenGL_GLX_FOUND)
  message(FATAL_ERROR "QUILLOVAR's editor needs OpenGL/GLX: install the Debian package 'libgl-dev'")
endif()
if(NOT OpenGL_EGL_FOUND)
  message(FATAL_ERROR "QUILLOVAR's offscreen editor needs EGL: install the Debian package 'libegl-dev'")
endif()
find_package(PkgConfig QUIET)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "QUILLOVAR needs pkg-config: install the Debian package 'pkg-config'")
endif()
pkg_check_modules(FONTCONFIG QUIET IMPORTED_TARGET fontconfig)
if(NOT FONTCONFIG_FOUND)
  message(FATAL_ERROR "QUILLOVAR's editor needs fontconfig: install the Debian package 'libfontconfig-dev'")
endif()

pkg_check_modules(SNDFILE QUIET IMPORTED_TARGET sndfile)
if(NOT SNDFILE_FOUND)
  message(FATAL_ERROR "QUILLOVAR's command-line host needs libsndfile: install the Debian package 'libsndfile1-dev'")
endif()

if(QV_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "QUILLOVAR's tests need GoogleTest: install the Debian packages 'libgtest-dev' and 'libgmock-dev'")
  endif()
  include(GoogleTest)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "QUILLOVAR's benchmarks need Google Benchmark: install the Debian package 'libbenchmark-dev'")
  endif()
endif()

# The VST3 interface headers, used in place.
add_library(qv_vst3_sdk INTERFACE)
target_include_directories(qv_vst3_sdk SYSTEM INTERFACE ${QV_VST3_SDK_DIR})
target_compile_definitions(qv_vst3_sdk INTERFACE $<$<CONFIG:Debug>:DEVELOPMENT=1> $<$<NOT:$<CONFIG:Debug>>:RELEASE=1>)
