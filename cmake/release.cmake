# The release: what `cmake --install` puts into a folder and `cpack` zips for a Windows user.
# EOLWISE.dll and eolwise-editorconfig.exe stripped of their symbols and debugging sections, the README's Windows part as
# README.txt and the licence as LICENSE.txt, both with CR LF line ends.

# The version comes from the header that the version resource is built from: the first three of
# its numbers (1, 3, 0, 0 gives 1.3.0; the resource shows the same version as "1.03.0").
set(version_header ${PROJECT_SOURCE_DIR}/res/version.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${version_header})
file(STRINGS ${version_header} version_numbers REGEX "^#define EOLWISE_VERSION_NUMBERS ")
if(NOT version_numbers MATCHES " ([0-9]+), *([0-9]+), *([0-9]+), *[0-9]+$")
    message(FATAL_ERROR "${version_header} holds no EOLWISE_VERSION_NUMBERS")
endif()
set(EOLWISE_RELEASE_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
file(STRINGS ${version_header} version_text REGEX "^#define EOLWISE_VERSION_TEXT ")
if(NOT version_text MATCHES "\"([^\"]+)\"")
    message(FATAL_ERROR "${version_header} holds no EOLWISE_VERSION_TEXT")
endif()
set(version_shown ${CMAKE_MATCH_1})

set(release_dir ${CMAKE_BINARY_DIR}/release)
set(release_files ${release_dir}/EOLWISE.dll ${release_dir}/eolwise-editorconfig.exe
                  ${release_dir}/README.txt ${release_dir}/LICENSE.txt)
set(windows_text ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake)
add_custom_command(
    OUTPUT ${release_dir}/EOLWISE.dll
    COMMAND ${CMAKE_COMMAND} -E make_directory ${release_dir}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${release_dir}/EOLWISE.dll $<TARGET_FILE:EOLWISE>
    DEPENDS EOLWISE
    COMMENT "Stripped EOLWISE.dll for the release")
add_custom_command(
    OUTPUT ${release_dir}/eolwise-editorconfig.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${release_dir}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${release_dir}/eolwise-editorconfig.exe
            $<TARGET_FILE:eolwise-editorconfig>
    DEPENDS eolwise-editorconfig
    COMMENT "Stripped eolwise-editorconfig.exe for the release")
add_custom_command(
    OUTPUT ${release_dir}/README.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${release_dir}/README.txt
            "-DSECTION=Installing on Windows" "-DTITLE=Eolwise ${version_shown}" -P ${windows_text}
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${windows_text} ${version_header}
    COMMENT "README.txt for the release")
add_custom_command(
    OUTPUT ${release_dir}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${release_dir}/LICENSE.txt
            -P ${windows_text}
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${windows_text}
    COMMENT "LICENSE.txt for the release")
add_custom_target(eolwise_release ALL DEPENDS ${release_files})

# A flat folder, build/install unless --prefix names another; installing builds nothing, so that
# cpack zips the tree as it stands.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/install CACHE PATH "" FORCE)
endif()
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(FILES ${release_files} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME eolwise)
set(CPACK_PACKAGE_VERSION ${EOLWISE_RELEASE_VERSION})
set(CPACK_PACKAGE_FILE_NAME eolwise-${EOLWISE_RELEASE_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
