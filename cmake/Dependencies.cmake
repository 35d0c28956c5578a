# Third-party libraries, all from Debian's packages (see scripts/install-deps.sh).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
# Boost.Beast and Boost.Asio (headers) with Boost.System: linked by engine_net only.
find_package(Boost 1.74 REQUIRED COMPONENTS system)
find_package(httplib QUIET)
find_package(benchmark QUIET)

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)

# pugixml 1.13 (the version Debian ships), vendored in third_party/pugixml and used header-only,
# so that its small accessors inline into the XML layer and the model readers; see
# docs/architecture.md ("XML"). Compact mode: nodes of 12 bytes and attributes of 8 instead of 64
# and 40, so a parsed model file holds about half the memory it did; every target that includes
# pugixml gets the same definitions (the node layout must agree across the program).
add_library(zorv::pugixml INTERFACE IMPORTED)
target_include_directories(zorv::pugixml SYSTEM INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/third_party/pugixml")
target_compile_definitions(zorv::pugixml INTERFACE PUGIXML_HEADER_ONLY PUGIXML_COMPACT)

# libcurl's headers only: engine/web loads the library itself when the first transfer needs it
# (engine/web/CurlLibrary.cpp), so that a process that makes no request does not map it and the
# libraries it brings at start.
add_library(zorv::curl INTERFACE IMPORTED)
target_include_directories(zorv::curl INTERFACE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(zorv::curl INTERFACE ${CMAKE_DL_LIBS})

add_library(zorv::json INTERFACE IMPORTED)
target_link_libraries(zorv::json INTERFACE nlohmann_json::nlohmann_json)
add_library(zorv::brotli INTERFACE IMPORTED)
target_link_libraries(zorv::brotli INTERFACE PkgConfig::BROTLI)
add_library(zorv::zip INTERFACE IMPORTED)
target_link_libraries(zorv::zip INTERFACE PkgConfig::LIBZIP)
add_library(zorv::xxhash INTERFACE IMPORTED)
target_link_libraries(zorv::xxhash INTERFACE PkgConfig::XXHASH)
add_library(zorv::uuid INTERFACE IMPORTED)
target_link_libraries(zorv::uuid INTERFACE PkgConfig::UUID)

# cpp-httplib: tests use it for loopback servers. Debian ships it compiled (libcpp-httplib.so, with
# OpenSSL, zlib and Brotli support): its pkg-config file gives the library and the matching defines.
add_library(zorv::httplib INTERFACE IMPORTED)
pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
if(TARGET httplib::httplib)
  target_link_libraries(zorv::httplib INTERFACE httplib::httplib)
elseif(TARGET PkgConfig::CPP_HTTPLIB)
  target_link_libraries(zorv::httplib INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads OpenSSL::SSL OpenSSL::Crypto)
else()
  find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
  target_include_directories(zorv::httplib INTERFACE ${HTTPLIB_INCLUDE_DIR})
  target_link_libraries(zorv::httplib INTERFACE Threads::Threads OpenSSL::SSL OpenSSL::Crypto)
endif()
