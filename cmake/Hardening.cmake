# Compiler and linker hardening for GCC and Clang, as Debian builds its packages
# (dpkg-buildflags with hardening=+all) plus the stack-clash and control-flow protection of its
# later releases.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(
        "$<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong;-fstack-clash-protection;-fcf-protection>"
        "$<$<COMPILE_LANGUAGE:C,CXX>:-Wformat;-Werror=format-security>")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    # Fortified calls need optimisation; the sanitizers replace the same functions with their own
    # checked ones. Undefined first, so a compiler or environment that sets it already is not
    # redefined.
    if(NOT HARROWFINCH_SANITIZE AND NOT HARROWFINCH_FUZZ AND NOT HARROWFINCH_TSAN)
        add_compile_options(
            "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
endif()

# The source and build folders are left out of debug information and __FILE__, so two builds
# in different folders give the same bytes (debug information feeds the build ID).
file(RELATIVE_PATH _harrowfinch_build_in_source "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
if(_harrowfinch_build_in_source MATCHES "^\\.\\./")
    add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endif()
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
