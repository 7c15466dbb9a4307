# Turns PNG files into C++ sources that hold their bytes, so the program carries its images
# and needs no data files beside the executable.
#
# Included from a CMakeLists.txt it defines tilvane_embed_files(). Run as a script
# (cmake -DINPUT=file.png -DOUTPUT=file.cpp -DSYMBOL=name -DHEADER=path -P embed.cmake) it
# writes one source: `extern const unsigned char SYMBOL[]` and `extern const unsigned int
# SYMBOL_len`, at global scope, as the header HEADER declares them.

if(CMAKE_SCRIPT_MODE_FILE)
  foreach(var INPUT OUTPUT SYMBOL HEADER)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "embed.cmake: ${var} is not set")
    endif()
  endforeach()

  file(SIZE "${INPUT}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "embed.cmake: ${INPUT} is empty")
  endif()
  file(READ "${INPUT}" hex HEX)
  # Sixteen bytes a line. CMake's regular expressions have no {n} repeat, so the pattern
  # for one line is spelled out.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(REGEX REPLACE "[ \n]+$" "" bytes "${bytes}")
  get_filename_component(name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}"
    "// Generated from ${name} at build time; edit the image, not this file.\n"
    "#include \"${HEADER}\"\n\n"
    "extern const unsigned char ${SYMBOL}[] = {\n    ${bytes}\n};\n"
    "extern const unsigned int ${SYMBOL}_len = ${size};\n")
  return()
endif()

set(TILVANE_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# tilvane_embed_files(target HEADER header FILES file...): a static library `target` with
# one generated source per file. The symbol of each file is its base name with "." turned
# into "_" (icon.png gives icon_png). HEADER is the include path, from the project root, of
# the hand-written header that declares the symbols. A source is written again whenever its
# file or this script changes.
function(tilvane_embed_files target)
  cmake_parse_arguments(ARG "" "HEADER" "FILES" ${ARGN})
  set(sources)
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(name "${file}" NAME)
    string(MAKE_C_IDENTIFIER "${name}" symbol)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
              -DHEADER=${ARG_HEADER} -P ${TILVANE_EMBED_SCRIPT}
      DEPENDS "${file}" "${TILVANE_EMBED_SCRIPT}"
      COMMENT "Embedding ${name}"
      VERBATIM)
    list(APPEND sources "${out}")
  endforeach()
  add_library(${target} STATIC ${sources} "${PROJECT_SOURCE_DIR}/${ARG_HEADER}")
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
