# Every dependency comes from Debian's packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL 7.85 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt 9 REQUIRED)
# Stack traces with function names, through GCC's libbacktrace.
find_package(boost_stacktrace_backtrace 1.74 CONFIG REQUIRED)
# libzip: its CMake package wants the zip tools installed too, so pkg-config it is.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
pkg_check_modules(LIBVLC IMPORTED_TARGET libvlc)
pkg_check_modules(SDL2_MIXER IMPORTED_TARGET SDL2_mixer)
if(ZORVEX_BUILD_TESTS OR ZORVEX_BUILD_DEVSERVER)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
