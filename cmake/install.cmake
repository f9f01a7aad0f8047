# Installation (`cmake --install BUILD --prefix DIR`) and the pkg-config
# files of the libraries, for the build tree and for the installed tree.
#
# The installed tree has the build tree's shape, so that what each part
# finds beside itself is found the same way in both places:
#   bin/          vorla, SelfRunVorla (vorla_srm/), trnmsrv
#   lib/          the shared libraries, tknitro.so beside libtslp.so,
#                 libvltad_web.so (vltad's browser),
#                 pkgconfig/ with one file a library
#   dso/          the language modules: the runtime's default module
#                 directory beside lib/
#   locale/       message catalogues, the runtime's default for them
#   docs/         the IDE's help books (installed by docs/)
#   include/vorla the public headers
#   share/vorla/examples  the example models and host programs
# Run paths are relative ($ORIGIN), so the tree works under any prefix.
# Included at the end of the top-level CMakeLists.txt, when every target
# exists.
include(GNUInstallDirs)

set(VORLA_VERSION 0.1.0)

# The runtime takes the folder of libtrnm_rt.so, drops a last "lib", "bin"
# or "bin32" from it, and looks for dso/ (modules) and locale/ (catalogues)
# there; the installation puts them where it looks.
get_filename_component(vorla_libleaf "${CMAKE_INSTALL_LIBDIR}" NAME)
if(vorla_libleaf MATCHES "^(lib|bin|bin32)$")
  get_filename_component(vorla_base "${CMAKE_INSTALL_LIBDIR}" DIRECTORY)
else()
  set(vorla_base "${CMAKE_INSTALL_LIBDIR}")
endif()
if(vorla_base)
  set(VORLA_INSTALL_DSODIR "${vorla_base}/dso")
  set(VORLA_INSTALL_LOCALEDIR "${vorla_base}/locale")
else()
  set(VORLA_INSTALL_DSODIR dso)
  set(VORLA_INSTALL_LOCALEDIR locale)
endif()
set(VORLA_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/vorla")
set(VORLA_INSTALL_EXAMPLEDIR "${CMAKE_INSTALL_DATADIR}/vorla/examples")

# $ORIGIN-relative run paths from the programs' and the modules' folders
# to the library folder.
file(RELATIVE_PATH vorla_bin2lib "/p/${CMAKE_INSTALL_BINDIR}" "/p/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH vorla_dso2lib "/p/${VORLA_INSTALL_DSODIR}" "/p/${CMAKE_INSTALL_LIBDIR}")

# What is installed: each list holds only targets this configuration has.
set(vorla_libraries)
foreach(t trnnls trnm_rt trns tslp trnd trnm_mc)
  if(TARGET ${t})
    list(APPEND vorla_libraries ${t})
  endif()
endforeach()
set(vorla_programs)
# (the self-running runners install themselves: vorla_srm/CMakeLists.txt)
foreach(t vorla trnmsrv)
  if(TARGET ${t})
    list(APPEND vorla_programs ${t})
  endif()
endforeach()
set(vorla_modules)
if(EXISTS ${CMAKE_SOURCE_DIR}/modules/CMakeLists.txt)
  get_property(vorla_module_candidates DIRECTORY ${CMAKE_SOURCE_DIR}/modules
               PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${vorla_module_candidates})
    get_target_property(type ${t} TYPE)
    get_target_property(suffix ${t} SUFFIX)
    if(type STREQUAL "MODULE_LIBRARY" AND suffix STREQUAL ".dso")
      list(APPEND vorla_modules ${t})
    endif()
  endforeach()
endif()

# The build tree has the installed tree's shape (lib/ beside bin/ and dso/),
# so its programs, libraries and modules are linked with the install run
# paths, not with build run paths that the installation rewrites: to leave
# room for the rewrite, CMake pads a build run path with ":", and the
# loader reads each empty entry as the current directory, so such a
# program would load libraries planted in whatever folder it runs in.
# Where the library folder is not lib/ (a multiarch LIBDIR), the build
# tree's lib/ is named after it.
set(vorla_prog_rpath "$ORIGIN/${vorla_bin2lib}")
if(NOT vorla_bin2lib STREQUAL "../lib")
  list(APPEND vorla_prog_rpath "$ORIGIN/../lib")
endif()
set(vorla_module_rpath "$ORIGIN/${vorla_dso2lib}")
if(NOT vorla_dso2lib STREQUAL "../lib")
  list(APPEND vorla_module_rpath "$ORIGIN/../lib")
endif()

if(vorla_libraries)
  set_target_properties(${vorla_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN"
                        BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${vorla_libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET tknitro)
  install(TARGETS tknitro LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
# vltad's browser library, which the module loads from its run path
if(TARGET vltad_web)
  set_target_properties(vltad_web PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS vltad_web LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(vorla_programs)
  set_target_properties(${vorla_programs} PROPERTIES INSTALL_RPATH "${vorla_prog_rpath}"
                        BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${vorla_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(vorla_modules)
  set_target_properties(${vorla_modules} PROPERTIES INSTALL_RPATH "${vorla_module_rpath}"
                        BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${vorla_modules} LIBRARY DESTINATION ${VORLA_INSTALL_DSODIR})
endif()
# Packages compiled by the build (auxpak) lie beside the modules.
get_property(vorla_auxpak_bim GLOBAL PROPERTY VORLA_AUXPAK_BIM)
if(vorla_auxpak_bim)
  install(FILES ${vorla_auxpak_bim} DESTINATION ${VORLA_INSTALL_DSODIR})
endif()

# Public headers, by library.
set(vorla_headers_trnnls ${CMAKE_SOURCE_DIR}/nls/trnnls.h ${CMAKE_SOURCE_DIR}/nls/tnls_gettext.h)
set(vorla_headers_trnm_rt ${CMAKE_SOURCE_DIR}/runtime/core/trnm_rt.h
    ${CMAKE_SOURCE_DIR}/runtime/core/trnm_ni.h ${CMAKE_SOURCE_DIR}/runtime/core/rt_export.h)
set(vorla_headers_trns ${CMAKE_SOURCE_DIR}/optimizer/trns.h)
set(vorla_headers_tslp ${CMAKE_SOURCE_DIR}/slp/tslp.h)
set(vorla_headers_trnd ${CMAKE_SOURCE_DIR}/remote/trnd/trnd.h)
set(vorla_headers_trnm_mc ${CMAKE_SOURCE_DIR}/compiler/driver/trnm_mc.h)
foreach(t ${vorla_libraries})
  install(FILES ${vorla_headers_${t}} DESTINATION ${VORLA_INSTALL_INCLUDEDIR})
endforeach()

# pkg-config: `cc host.c $(pkg-config --cflags --libs tslp)`. Each file
# names its library, the library's folder as a run path (so the host runs
# with no variable set) and the libraries whose headers a host of it needs.
# A sanitized build's libraries need the sanitizer runtimes in the host.
set(vorla_pc_description_trnnls "Vorla text library: encodings, conversion streams, message catalogues")
set(vorla_pc_description_trnm_rt "Vorla runtime library: loads and runs compiled models")
set(vorla_pc_description_trns "Vorla LP/MIP optimizer library")
set(vorla_pc_description_tslp "Vorla SLP library for nonlinear problems")
set(vorla_pc_description_trnd "Vorla remote launcher library")
set(vorla_pc_requires_tslp trns)
set(vorla_pc_sanitize "")
if(VORLA_SANITIZE)
  set(vorla_pc_sanitize " -fsanitize=${VORLA_SANITIZERS}")
endif()
set(VORLA_PKGCONFIG_BUILD_DIR ${CMAKE_BINARY_DIR}/lib/pkgconfig)
set(vorla_pc_stage ${CMAKE_BINARY_DIR}/pkgconfig-install)
foreach(t trnnls trnm_rt trns tslp trnd)
  if(NOT TARGET ${t})
    continue()
  endif()
  set(PC_NAME ${t})
  set(PC_DESCRIPTION "${vorla_pc_description_${t}}")
  set(PC_VERSION ${VORLA_VERSION})
  set(PC_REQUIRES "${vorla_pc_requires_${t}}")
  set(PC_SANITIZE "${vorla_pc_sanitize}")
  # the build tree: headers in their source folders, libraries in lib/
  set(PC_PREFIX ${CMAKE_BINARY_DIR})
  set(PC_LIBDIR "\${prefix}/lib")
  set(PC_INCLUDEDIR ${CMAKE_SOURCE_DIR})
  set(dirs)
  foreach(h ${vorla_headers_${t}})
    get_filename_component(d ${h} DIRECTORY)
    string(REPLACE "${CMAKE_SOURCE_DIR}" "-I\${includedir}" d "${d}")
    list(APPEND dirs "${d}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(JOIN dirs " " PC_CFLAGS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/vorla.pc.in ${VORLA_PKGCONFIG_BUILD_DIR}/${t}.pc @ONLY)
  # the installed tree: written at install time, under the prefix given then
  install(CODE "
    set(PC_NAME \"${PC_NAME}\")
    set(PC_DESCRIPTION \"${PC_DESCRIPTION}\")
    set(PC_VERSION \"${PC_VERSION}\")
    set(PC_REQUIRES \"${PC_REQUIRES}\")
    set(PC_SANITIZE \"${PC_SANITIZE}\")
    set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(PC_LIBDIR \"\\\${prefix}/${CMAKE_INSTALL_LIBDIR}\")
    set(PC_INCLUDEDIR \"\\\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PC_CFLAGS \"-I\\\${includedir}/vorla\")
    configure_file(\"${CMAKE_SOURCE_DIR}/cmake/vorla.pc.in\" \"${vorla_pc_stage}/${t}.pc\" @ONLY)")
  install(FILES ${vorla_pc_stage}/${t}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# Message catalogues, as the build writes them (locale/<lang>/LC_MESSAGES).
install(DIRECTORY ${CMAKE_BINARY_DIR}/locale/ DESTINATION ${VORLA_INSTALL_LOCALEDIR} OPTIONAL)

# The examples: models with their expected output and data, host programs.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${VORLA_INSTALL_EXAMPLEDIR}
        PATTERN "tests" EXCLUDE PATTERN "CMakeLists.txt" EXCLUDE)

# The test of both trees: the hosts built through pkg-config from the
# build tree and from an installation under a temporary prefix, the
# installed vorla on the transport example (scripts/test-install). It
# installs what `make test` built, so every installed target must exist.
if(VORLA_TESTS AND NOT VORLA_FUZZ AND TARGET tslp AND TARGET trnd AND TARGET vorla)
  add_test(NAME Install.HostsAndExamplesFromBuildAndInstalledTree
           COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/test-install ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_C_COMPILER})
  set_tests_properties(Install.HostsAndExamplesFromBuildAndInstalledTree PROPERTIES TIMEOUT 300)
endif()
# No binary of the build tree searches the current directory for its
# libraries (see the run paths above). Run last, when everything is built.
if(VORLA_TESTS AND TARGET vorla)
  add_test(NAME BuildTree.NoRunPathSearchesTheCurrentDirectory
           COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-runpaths ${CMAKE_BINARY_DIR})
endif()

# A Debian package of the installation: `cpack` in a built build folder
# writes vorla_<version>_amd64.deb, which installs under /opt/vorla.
set(CPACK_PACKAGE_NAME vorla)
set(CPACK_PACKAGE_VERSION ${VORLA_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vorla workbench for optimisation models")
set(CPACK_PACKAGE_CONTACT "Vorla developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/vorla)
# the package's dependencies from the libraries it links, where dpkg-dev is
find_program(VORLA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORLA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
