# Install rules and the Debian package. `cmake --install` puts the two programs in bin and prevenda-setup in sbin,
# the menu entry, icons, AppStream data, manual pages and the package's documents in share, and what the set-up
# needs on an installed system (the SQL and the set-up scripts, run by prevenda-setup) in share/prevenda.
# `cpack -G DEB` in the build folder makes the package from the same rules.
include(GNUInstallDirs)
# Installing and packaging take the programs as built (cmake --build build --target prevenda relatorio): the tests,
# built by the default target, have no part in the package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The changelog's latest entry is the release: its version must be the project's, and its date dates the manual
# pages and the AppStream release, so that one edit of both makes a new version everywhere.
set(PREVENDA_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PREVENDA_CHANGELOG})
file(STRINGS ${PREVENDA_CHANGELOG} _entrada LIMIT_COUNT 1 REGEX "^prevenda \\(")
file(STRINGS ${PREVENDA_CHANGELOG} _assinatura REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _entrada MATCHES "^prevenda \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog começa pela versão \"${CMAKE_MATCH_1}\", e o projeto é ${PROJECT_VERSION}: "
                      "acrescente ao changelog a entrada da versão nova")
endif()
if(NOT _assinatura MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: data da última entrada ilegível: ${_assinatura}")
endif()
set(_dia ${CMAKE_MATCH_1})
set(_ano ${CMAKE_MATCH_3})
set(_meses Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(_nomes janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro dezembro)
list(FIND _meses ${CMAKE_MATCH_2} _mes)
list(GET _nomes ${_mes} _nome_mes)
math(EXPR _mes "${_mes} + 1")
string(LENGTH "${_dia}" _largura)
if(_largura EQUAL 1)
  set(_dia 0${_dia})
endif()
if(_mes LESS 10)
  set(_mes 0${_mes})
endif()
set(PREVENDA_DATA_VERSAO ${_ano}-${_mes}-${_dia})
set(PREVENDA_MES_VERSAO "${_nome_mes} de ${_ano}")

# Compressed here, as Debian wants them (gzip -9n: no name or time inside, the same bytes on every build).
set(PREVENDA_PACOTE_DIR ${CMAKE_BINARY_DIR}/pacote)
file(MAKE_DIRECTORY ${PREVENDA_PACOTE_DIR}/man)
function(prevenda_gzip origem destino)
  execute_process(COMMAND gzip -9nc ${origem} OUTPUT_FILE ${destino} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${origem}: ${_rc}")
  endif()
endfunction()
prevenda_gzip(${PREVENDA_CHANGELOG} ${PREVENDA_PACOTE_DIR}/changelog.gz)
foreach(_pagina prevenda.1 relatorio.1 prevenda-setup.8)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${_pagina}.in ${PREVENDA_PACOTE_DIR}/man/${_pagina} @ONLY)
  prevenda_gzip(${PREVENDA_PACOTE_DIR}/man/${_pagina} ${PREVENDA_PACOTE_DIR}/man/${_pagina}.gz)
  string(REGEX MATCH "[0-9]$" _secao ${_pagina})
  install(FILES ${PREVENDA_PACOTE_DIR}/man/${_pagina}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_secao})
endforeach()
set(PREVENDA_APPSTREAM_ID br.com.prevenda.prevenda)
configure_file(${CMAKE_CURRENT_LIST_DIR}/prevenda.metainfo.xml.in
               ${PREVENDA_PACOTE_DIR}/${PREVENDA_APPSTREAM_ID}.metainfo.xml @ONLY)

install(TARGETS prevenda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET relatorio)
  install(TARGETS relatorio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Run only by root: sbin, where sudo finds it.
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/prevenda-setup DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/prevenda.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PREVENDA_PACOTE_DIR}/${PREVENDA_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/prevenda.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNGs are rendered from the SVG and kept in the source, so that a build needs no SVG renderer; after changing
# the SVG: cmake --build <pasta> --target icones.
set(PREVENDA_TAMANHOS_ICONE 16 32 48 64 128 256)
foreach(_n ${PREVENDA_TAMANHOS_ICONE})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icones/prevenda-${_n}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_n}x${_n}/apps RENAME prevenda.png)
endforeach()
find_program(PREVENDA_RSVG rsvg-convert)
if(PREVENDA_RSVG)
  set(_comandos)
  foreach(_n ${PREVENDA_TAMANHOS_ICONE})
    list(APPEND _comandos COMMAND ${PREVENDA_RSVG} -w ${_n} -h ${_n} -o ${CMAKE_CURRENT_LIST_DIR}/icones/prevenda-${_n}.png
         ${CMAKE_CURRENT_LIST_DIR}/prevenda.svg)
  endforeach()
  add_custom_target(icones ${_comandos} VERBATIM)
endif()
set(PREVENDA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/prevenda)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PREVENDA_PACOTE_DIR}/changelog.gz DESTINATION ${PREVENDA_DOC_DIR})
# prevenda-setup finds these from its own folder: <prefix>/share/prevenda next to <prefix>/sbin.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prevenda/db
        FILES_MATCHING PATTERN "*.sql")
# Every script of the set-up. Those that build or test from a checkout have no place on an installed system (the
# package test keeps the same list).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scripts/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prevenda/scripts
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
        FILES_MATCHING PATTERN "*.sh" PATTERN "run.sh" EXCLUDE PATTERN "test.sh" EXCLUDE
        PATTERN "testar_instalacao.sh" EXCLUDE PATTERN "varredura_morte.sh" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prevenda)
set(CPACK_PACKAGE_VENDOR prevenda)
set(CPACK_PACKAGE_CONTACT "Equipe do prevenda <equipe@prevenda.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal de pré-venda para o balcão da loja")
set(CPACK_PACKAGE_DESCRIPTION
    "Terminal operado pelo teclado: abertura e fechamento de caixa, registro de
produtos por código, código de barras ou etiqueta de balança, pagamentos com
troco, suprimento e sangria. Cada venda finalizada vai ao Telvo como ficha de
consumo. Depois de instalar, rode 'sudo prevenda-setup' na conta do operador
para preparar o servidor Firebird e os bancos.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are computed from the binaries (dpkg-shlibdeps, with the versions their symbols
# need). What is loaded or run, never linked, is named here: the Firebird SQL driver, the X11 platform and the SVG
# image plug-ins, built against this Qt and loaded only by it; the server and isql-fb the set-up runs, and groupadd and
# usermod (passwd) for its group; the fonts the windows ask for. util-linux (runuser) is essential: no entry.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-ibase (>= ${Qt6_VERSION}), qt6-qpa-plugins (>= ${Qt6_VERSION}), libqt6svg6 (>= ${Qt6_VERSION}), \
firebird3.0-server (>= 3.0), firebird3.0-utils (>= 3.0), passwd, fonts-roboto, fonts-comic-neue, fonts-dejavu-core")
# Brazilian Portuguese texts of Qt's own dialogs; a virtual display for a machine without a screen; lp for a slip
# printer set as a print-service queue (cups:NAME).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, cups-client")
include(CPack)

# The package test makes the package from this build folder.
if(TARGET tst_pacote)
  target_compile_definitions(
    tst_pacote PRIVATE PREVENDA_COMPILACAO="${CMAKE_BINARY_DIR}" PREVENDA_CPACK="${CMAKE_CPACK_COMMAND}"
                       PREVENDA_APPSTREAM_ID="${PREVENDA_APPSTREAM_ID}")
  if(TARGET relatorio)
    target_compile_definitions(tst_pacote PRIVATE PREVENDA_COM_RELATORIO)
  endif()
endif()
