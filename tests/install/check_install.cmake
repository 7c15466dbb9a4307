# Installs the build into a temporary prefix and checks that the program, its desktop entry
# and its icon land where desktops look for them.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/tilvane share/applications/tilvane.desktop
    share/icons/hicolor/48x48/apps/tilvane.png share/tilvane/sample/tiles0.png
    share/mime/packages/tilvane.xml)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "missing after install: ${file}")
  endif()
endforeach()
file(STRINGS "${prefix}/share/applications/tilvane.desktop" entry)
# A file manager passes the double-clicked map (%f) for the four formats' types.
foreach(line "Type=Application" "Name=Tilvane" "Exec=tilvane %f" "Icon=tilvane"
    "MimeType=application/x-tilvane-map;application/x-tilvane-compact-map;application/x-tilvane-indexed-map;application/x-tilvane-wide-map;")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
execute_process(COMMAND desktop-file-validate "${prefix}/share/applications/tilvane.desktop"
  OUTPUT_VARIABLE validation ERROR_VARIABLE validation RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR validation MATCHES "error|warning")
  message(FATAL_ERROR "the desktop entry does not validate: ${validation}")
endif()
# The install brought the prefix's MIME database up to date: the tagged format is known by its
# magic and its extension, the others by their names at a weight below the usual 50, so that
# another program's .map files stay that program's.
file(STRINGS "${prefix}/share/mime/globs2" globs)
foreach(glob "50:application/x-tilvane-map:*.qv2" "10:application/x-tilvane-compact-map:*.map"
    "10:application/x-tilvane-indexed-map:*.area" "10:application/x-tilvane-wide-map:area:cs")
  list(FIND globs "${glob}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the MIME database lacks the glob ${glob}: ${globs}")
  endif()
endforeach()
file(READ "${prefix}/share/mime/magic" magic HEX)
# "QV3!" and "QV2!" at offset 0 under application/x-tilvane-map.
if(NOT magic MATCHES "6170706c69636174696f6e2f782d74696c76616e652d6d6170")
  message(FATAL_ERROR "the MIME database has no magic for the tagged format")
endif()
foreach(value 51563321 51563221)
  if(NOT magic MATCHES "${value}")
    message(FATAL_ERROR "the MIME database lacks the magic ${value}")
  endif()
endforeach()
execute_process(COMMAND "${prefix}/bin/tilvane" --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^tilvane [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "the installed program does not answer --version: ${version}")
endif()
file(REMOVE_RECURSE "${prefix}")
