# Removes what an install recorded in MANIFEST (under DESTDIR when that is
# set in the environment, as for the install), then the project's own
# folders (share/dosutils and below) that are left empty. Run by
# `make uninstall`:  cmake -DMANIFEST=build/install_manifest.txt -P ...
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install manifest at '${MANIFEST}': nothing was "
                      "installed from this build (make install writes it).")
endif()
file(STRINGS "${MANIFEST}" installed)
set(folders)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    message(STATUS "Removed: ${path}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  while(dir MATCHES "/dosutils(/|$)")
    list(APPEND folders "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
# Deeper folders sort after the folders that hold them: remove from the end.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(dir IN LISTS folders)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}")
    message(STATUS "Removed: ${dir}/")
  endif()
endforeach()
