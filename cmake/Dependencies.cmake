# Every external library comes from the system's packages (scripts/setup installs them).
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CLI11 REQUIRED CONFIG)
# Debian's cpp-httplib is a compiled library; its pkg-config flags select the
# ABI it was built with.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# Content catalogs (parsed with simdjson) and bundles (zip archives). Debian's
# libzip CMake package requires its command-line tools to be installed; its
# pkg-config file does not.
find_package(simdjson REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Pictures from the content server: PNG (libspng) and JPEG (libjpeg-turbo).
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
