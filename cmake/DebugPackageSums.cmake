# Run by cpack after the packages are made (CPACK_POST_BUILD_SCRIPTS). CPack 3.25 lists the
# debug package's file in its md5sums by the absolute path of its staging folder, which dpkg
# --verify and debsums cannot find and which differs between build folders. The control
# archive is rebuilt with the path relative to the root, as the main package has it, and the
# same time stamps, so the debug package stays the same bytes for the same sources.
find_program(_ar ar REQUIRED)
find_program(_tar tar REQUIRED)
find_program(_gzip gzip REQUIRED)
set(_epoch 0)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(_epoch $ENV{SOURCE_DATE_EPOCH})
endif()
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _package MATCHES "\\.ddeb$")
        continue()
    endif()
    set(_work ${CPACK_TOPLEVEL_DIRECTORY}/debug-package-sums)
    file(REMOVE_RECURSE ${_work})
    file(MAKE_DIRECTORY ${_work}/control)
    execute_process(COMMAND ${_ar} x ${_package} WORKING_DIRECTORY ${_work} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB _data RELATIVE ${_work} ${_work}/data.tar.*)
    execute_process(COMMAND ${_tar} --warning=no-timestamp -xzf ../control.tar.gz
        WORKING_DIRECTORY ${_work}/control COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${_work}/control/md5sums _sums)
    string(REGEX REPLACE "(^|\n)([0-9a-f]+  )/[^\n]*-dbgsym/" "\\1\\2" _sums "${_sums}")
    file(WRITE ${_work}/control/md5sums "${_sums}")
    execute_process(
        COMMAND ${_tar} --sort=name --mtime=@${_epoch} --owner=0 --group=0 --numeric-owner
            --mode=u=rw,go=r -cf - ./control ./md5sums
        COMMAND ${_gzip} -9 -n
        OUTPUT_FILE ${_work}/control.tar.gz
        WORKING_DIRECTORY ${_work}/control
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${_package})
    execute_process(COMMAND ${_ar} rcD ${_package} debian-binary control.tar.gz ${_data}
        WORKING_DIRECTORY ${_work} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${_work})
endforeach()
