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
if(NOT X11_Xext_FOUND)
  message(FATAL_ERROR "QUILLOVAR's editor needs libXext for shared-memory images: install the Debian package 'libxext-dev'")
endif()
find_package(OpenGL QUIET COMPONENTS OpenGL GLX EGL)
# FindOpenGL makes its targets only when every requested library is there, so a missing target is
# reported with the packages of whatever it did not find. With EGL asked for, it takes the GLVND
# libraries (libOpenGL, libGLX, libEGL) and never libGL. These are the targets the editor links.
set(QV_OPENGL_PARTS
  OPENGL_opengl_LIBRARY libopengl-dev
  OPENGL_INCLUDE_DIR libgl-dev
  OPENGL_glx_LIBRARY libglx-dev
  OPENGL_GLX_INCLUDE_DIR libglx-dev
  OPENGL_egl_LIBRARY libegl-dev
  OPENGL_EGL_INCLUDE_DIR libegl-dev)
foreach(target OpenGL::GL OpenGL::GLX OpenGL::EGL)
  if(NOT TARGET ${target})
    set(missing)
    set(parts ${QV_OPENGL_PARTS})
    while(parts)
      list(POP_FRONT parts var package)
      if(NOT ${var})
        list(APPEND missing ${package})
      endif()
    endwhile()
    if(NOT missing)
      set(missing libopengl-dev libgl-dev libegl-dev)
    endif()
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing " " packages)
    message(FATAL_ERROR "QUILLOVAR's editor links ${target}, which was not found: "
      "install the Debian package(s) '${packages}' (sudo apt-get install ${packages})")
  endif()
endforeach()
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
