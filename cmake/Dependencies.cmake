# Every library comes from the distribution's packages (scripts/setup-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
# Hashes: libcrypto, which curl loads anyway.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(PNG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(Bullet REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)

# cpp-httplib comes as a shared library with a pkg-config file (the tests' HTTP clients and
# test servers).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The leaderboard server's HTTP transport: Beast over asio, header-only.
find_package(Boost 1.74 REQUIRED)

add_library(bw_bullet INTERFACE)
target_include_directories(bw_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bw_bullet INTERFACE ${BULLET_LIBRARIES})

if(BRINDLEWICK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(BRINDLEWICK_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The windowed build: window, GL loading, sound and text.
if(BRINDLEWICK_RENDER)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
  pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)
endif()
