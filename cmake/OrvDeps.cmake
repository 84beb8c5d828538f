# Every outside library, found once and exposed as an imported target dep::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(ORV_LUA REQUIRED IMPORTED_TARGET lua5.1)
add_library(dep::lua ALIAS PkgConfig::ORV_LUA)

find_library(ORV_TOLUA_LIB NAMES tolua++5.1 tolua++ REQUIRED)
find_path(ORV_TOLUA_INC tolua++.h PATH_SUFFIXES lua5.1 REQUIRED)
add_library(orv_dep_tolua INTERFACE)
target_link_libraries(orv_dep_tolua INTERFACE ${ORV_TOLUA_LIB} dep::lua)
target_include_directories(orv_dep_tolua INTERFACE ${ORV_TOLUA_INC})
add_library(dep::tolua ALIAS orv_dep_tolua)
find_program(ORV_TOLUA_GEN NAMES tolua++5.1 tolua++)

pkg_check_modules(ORV_MARIADB REQUIRED IMPORTED_TARGET libmariadb)
add_library(dep::mariadb ALIAS PkgConfig::ORV_MARIADB)

find_package(Boost REQUIRED COMPONENTS regex)
add_library(dep::boost_regex ALIAS Boost::regex)

find_library(ORV_LZO_LIB NAMES lzo2 REQUIRED)
find_path(ORV_LZO_INC lzo/lzo1x.h REQUIRED)
add_library(orv_dep_lzo INTERFACE)
target_link_libraries(orv_dep_lzo INTERFACE ${ORV_LZO_LIB})
target_include_directories(orv_dep_lzo INTERFACE ${ORV_LZO_INC})
add_library(dep::lzo ALIAS orv_dep_lzo)

pkg_check_modules(ORV_LZMA REQUIRED IMPORTED_TARGET liblzma)
add_library(dep::lzma ALIAS PkgConfig::ORV_LZMA)

find_package(ZLIB REQUIRED)
add_library(dep::zlib ALIAS ZLIB::ZLIB)

find_package(GTest REQUIRED)
if(ORV_BENCH)
  find_package(benchmark REQUIRED)
endif()
