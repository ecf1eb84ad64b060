# Who makes the plug-ins and what they are called. The version is the project's (top-level
# CMakeLists.txt); the plug-ins' class records and version resources, the VST 2.4 answers, the
# installer, the packages and their file names all take it and these names from here.

set(VOCAL_COMPANY_NAME "Zarnholt")
# The two plug-ins shipped together, as installers and packages name the set.
set(VOCAL_SUITE_NAME "Vocal Strips")
set(VOCAL_SUITE_FILE_NAME "VocalStrips")
set(VOCAL_DEBIAN_PACKAGE_NAME "vocal-strips")
# Who answers for the Debian package (its Maintainer field needs a mail address).
set(VOCAL_PACKAGE_CONTACT "Zarnholt <packages@zarnholt.example>" CACHE STRING
    "Maintainer of the Debian package: name <address>")

# The company's web address. The VST3 factory record keeps its URL field empty; the LV2 plug-in
# URIs below are names under this address, not pages.
set(VOCAL_COMPANY_URL "https://zarnholt.example")

set(VOCAL_TOLVANEX_NAME "Tolvanex")
set(VOCAL_ORVIK_PRODUCT_NAME "Orvik Vocal GOLD")
set(VOCAL_ORVIK_VENDOR_STRING "${VOCAL_COMPANY_NAME} / Orvik")
# The VST 2.4 version number of Orvik Vocal GOLD (effect record and effGetVendorVersion): a fixed
# number that hosts store with a project, independent of the release number above.
set(VOCAL_ORVIK_VST2_VERSION 1000)
# The CLAP plug-in id of Orvik Vocal GOLD, in the company's reverse-domain form. Hosts store it
# with a project to find the plug-in again: it never changes.
set(VOCAL_ORVIK_CLAP_ID "com.zarnholt.orvikvocal")

# The LV2 plug-in URIs: hosts store them in their sessions and find the plug-ins by them, so once
# shipped they never change.
set(VOCAL_TOLVANEX_LV2_URI "${VOCAL_COMPANY_URL}/plugins/tolvanex")
set(VOCAL_ORVIK_LV2_URI "${VOCAL_COMPANY_URL}/plugins/orvikvocal")

# The Windows resources' four-part numbers.
set(VOCAL_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

# Code that needs the names or the version includes "VocalStripsIdentity.h" and links this.
configure_file("${CMAKE_CURRENT_LIST_DIR}/VocalStripsIdentity.h.in"
               "${PROJECT_BINARY_DIR}/generated/VocalStripsIdentity.h" @ONLY)
add_library(vocal_identity INTERFACE)
target_include_directories(vocal_identity INTERFACE "${PROJECT_BINARY_DIR}/generated")
