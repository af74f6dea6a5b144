# The resources every Windows program of the board carries: the board's icon, version information
# (product 風見盤, the company, the version, what the program is) and the manifest
# (program.manifest), compiled by the resource compiler into the program's .rsrc section.
set(KAZAMIBAN_COMPANY "風見盤の開発者 (the Kazamiban developers)")

function(kazamiban_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(KZ_RC_ICON "${CMAKE_SOURCE_DIR}/packaging/windows/kazamiban.ico")
  set(KZ_RC_MANIFEST "${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest")
  # 2.02 is file version 2.2.0.0.
  string(REPLACE "." ";" parts "${PROJECT_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(SUBLIST parts 0 4 parts)
  set(numbers)
  foreach(part IN LISTS parts)
    math(EXPR number "${part} + 0")
    list(APPEND numbers ${number})
  endforeach()
  list(JOIN numbers "," KZ_RC_VERSION_COMMAS)
  set(KZ_RC_NAME "${target}")
  set(KZ_RC_DESCRIPTION "${description}")
  set(KZ_RC_COMPANY "${KAZAMIBAN_COMPANY}")
  set(KZ_RC_COPYRIGHT "Copyright 2026 ${KAZAMIBAN_COMPANY}")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS
    "${KZ_RC_ICON}" "${KZ_RC_MANIFEST}")
endfunction()
