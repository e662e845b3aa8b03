# Read by CPack for each generator: the Debian package is the system layout under /usr, every other
# package the portable folder. Both are one package of the components named here.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program system)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_VUVEDIDA_SYSTEM_PREFIX})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  # The bundle unpacks into one folder of its own.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL program portable)
endif()
