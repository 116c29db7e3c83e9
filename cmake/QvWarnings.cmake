# qv_warnings: the strict warnings for our own production code. Each of our libraries and tools links it
# PRIVATE, so nothing that links them inherits the flags; the SDK, NanoVG and stb code we compile keeps its
# own (-w on those sources, their include folders SYSTEM). QV_WERROR makes these warnings errors.
option(QV_WERROR "Treat warnings in our own production code as errors" OFF)

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wshadow -Wconversion -Wsign-conversion -Wold-style-cast>
  $<$<BOOL:${QV_WERROR}>:-Werror>)
