# The one list of the program's windows besides the main one, in the order start-up creates
# them, hidden. A row: name|class|unit|title|help
#   name   the command-line option that shows it (--name), its desktop action and its name in
#          the test tools; a window no option shows still has one
#   class  its form, declared in dialogs/<unit>.h with the window reference <unit>::<class
#          without its leading T>
#   title  the desktop action's name; empty: no option and no action
#   help   what --help and the manual say of the option
# From it come platform/WindowTable.h and dialogs/WindowForms.h (in the build folder's
# generated/; the dialogs, the command line and the tests read them) and the desktop entry's
# actions. A window added here also needs its
# .h/.cpp/.ui in dialogs/, its suite in tests/, and its lines in packaging/harrowfinch.1.in.
set(HARROWFINCH_WINDOWS
    "notice|TVersionForm|VersionFrm||"
    "about|TAboutForm|AboutFrm|About Harrowfinch|Start as usual, then show the About box."
    "settings|TFBAppSettingsForm|FBAppSettingsFrm|Facebook App Settings|Start as usual, then show the Facebook App Settings dialog."
)

set(_rows "")
set(_includes "")
set(HARROWFINCH_DESKTOP_ACTION_NAMES "")
set(HARROWFINCH_DESKTOP_ACTIONS "")
foreach(row IN LISTS HARROWFINCH_WINDOWS)
    string(REPLACE "|" ";" fields "${row}")
    list(LENGTH fields count)
    if(NOT count EQUAL 5)
        message(FATAL_ERROR "cmake/Windows.cmake: a row needs five fields: ${row}")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 class)
    list(GET fields 2 unit)
    list(GET fields 3 title)
    list(GET fields 4 help)
    string(SUBSTRING "${class}" 1 -1 reference)
    string(APPEND _includes "#include \"dialogs/${unit}.h\"\n")
    string(APPEND _rows " \\\n    X(${name}, ${class}, ${unit}, ${reference}, \"${title}\", \"${help}\")")
    if(NOT title STREQUAL "")
        string(APPEND HARROWFINCH_DESKTOP_ACTION_NAMES "${name};")
        string(APPEND HARROWFINCH_DESKTOP_ACTIONS "\n[Desktop Action ${name}]\nName=${title}\nExec=harrowfinch --${name}\n")
    endif()
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/platform/WindowTable.h CONTENT [[
#pragma once

// Made from cmake/Windows.cmake when the build is configured: change the list there.
// X(name, class, unit, reference, title, help) for every window start-up creates hidden, in
// order; the macro names the forms without needing their headers.
#define HARROWFINCH_WINDOWS(X)@_rows@
]] @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/dialogs/WindowForms.h CONTENT [[
#pragma once

// Made from cmake/Windows.cmake when the build is configured: the forms of its windows.
#include "platform/WindowTable.h"
@_includes@]] @ONLY)
