# The Windows version resource of the shipped binaries, single-sourced from project(VERSION).

# lumenpyx_version_resource(TARGET FILE_NAME DESCRIPTION): compiles a VERSIONINFO naming the
# target's file and describing it into the target. Windows build only.
function(lumenpyx_version_resource target file_name description)
  get_target_property(target_type ${target} TYPE)
  if(target_type STREQUAL "EXECUTABLE")
    set(version_resource_file_type VFT_APP)
  else()
    set(version_resource_file_type VFT_DLL)
  endif()
  set(version_resource_file_name "${file_name}")
  set(version_resource_description "${description}")
  set(version_resource_internal_name "${target}")
  set(resource "${PROJECT_BINARY_DIR}/version-resource/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in" "${resource}" @ONLY)
  target_sources(${target} PRIVATE "${resource}")
endfunction()

if(WIN32)
  lumenpyx_version_resource(lumenpyx lumenpyx.dll "lumenpyx A/B experiment client")
  lumenpyx_version_resource(pyx pyx.exe "lumenpyx host and authoring tool")
  lumenpyx_version_resource(rquill rquill.dll "lumenpyx development telemetry reporter")
endif()
