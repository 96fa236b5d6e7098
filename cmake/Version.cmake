# The version is written once, in project(VERSION); the programs, the About
# dialog and the package read it from a generated header.
configure_file(${CMAKE_CURRENT_LIST_DIR}/rorversion.h.in
               ${PROJECT_BINARY_DIR}/generated/rorversion.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)

# The date of this release, for the AppStream metainfo and the Debian
# changelog; move it on together with project(VERSION).
set(ROR_RELEASE_DATE 2026-12-13)
set(ROR_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")
