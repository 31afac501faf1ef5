# Every library comes from Debian packages installed by scripts/setup.
#
# The program links its libraries statically. A command such as `--version` or `status`
# is over in milliseconds, and every shared library costs each run the dynamic loader's
# mapping and symbol relocation, which here took three times as long as the program
# itself. Debian ships spdlog and fmt only as shared libraries, so both are compiled in
# from their headers.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# A build tree configured while these were still shared libraries keeps their paths
# in its cache: forget any that is not an archive, so it is looked up again.
foreach(variable OPENSSL_CRYPTO_LIBRARY OPENSSL_SSL_LIBRARY ZLIB_LIBRARY_RELEASE
        SQLite3_LIBRARY ICU_UC_LIBRARY_RELEASE pkgcfg_lib_QRCODEGEN_qrcodegencpp)
  if(DEFINED CACHE{${variable}} AND NOT "${${variable}}" MATCHES "\\.a$")
    unset(${variable} CACHE)
  endif()
endforeach()

set(VINTORAK_SAVED_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
set(CMAKE_FIND_LIBRARY_SUFFIXES ${VINTORAK_SAVED_LIBRARY_SUFFIXES})

# libicuuc.a calls into the C library's dynamic loading and threads.
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${CMAKE_DL_LIBS} Threads::Threads)

find_package(nlohmann_json 3 REQUIRED)
# fmt and spdlog are compiled once, into a library of their own (external/), rather than
# header-only: that form compiles their implementations again in every file that formats or
# logs, several seconds each.
find_package(fmt REQUIRED)
add_library(spdlog_compiled_in STATIC ${PROJECT_SOURCE_DIR}/external/fmt.cpp
  ${PROJECT_SOURCE_DIR}/external/spdlog.cpp)
target_compile_definitions(spdlog_compiled_in PUBLIC SPDLOG_FMT_EXTERNAL SPDLOG_COMPILED_LIB)
target_link_libraries(spdlog_compiled_in PUBLIC Threads::Threads)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio INTERFACE Threads::Threads)

if(VINTORAK_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VINTORAK_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
