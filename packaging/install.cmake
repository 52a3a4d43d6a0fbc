# What a package installs: the executable in bin, the application library
# private to it, and the desktop entry, metainfo and icons a desktop reads.

include(GNUInstallDirs)

set(TAVRIN_APP_ID local.tavrin_erp.TavrinERP)
set(TAVRIN_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tavrin-erp)

# The library is the executable's own: it lives beside no other and is found
# from the executable's place, wherever the package puts the tree.
set_target_properties(TavrinERP PROPERTIES INSTALL_RPATH "$ORIGIN/../${TAVRIN_PRIVATE_LIBDIR}")
install(TARGETS TavrinERP RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS App LIBRARY DESTINATION ${TAVRIN_PRIVATE_LIBDIR} NAMELINK_SKIP)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TAVRIN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TAVRIN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${TAVRIN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS TAVRIN_ICON_SIZES)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/tavrin-erp-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TAVRIN_APP_ID}.png)
endforeach()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin-erp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavrin ERP")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gestion des boutiques, bars, restaurants et sociétés de services")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tavrin-erp)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tavrin ERP <contact@tavrin-erp.local>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Point de vente, caisse, facturation, catalogue, stock, achats, clients et tiers\n\
payants, CRM, personnel et paie, projets, comptabilité, trésorerie, messagerie\n\
et analyses, pour les petits commerces et les sociétés de services.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library ships inside the package: dpkg-shlibdeps resolves it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# What the screens load at run time and no library links: the icon and emoji
# fonts, the analytics typeface, the text font, Qt's French catalogue and its
# platform plugins (offscreen and X11/Wayland).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-material-design-icons-iconfont, fonts-noto-color-emoji, fonts-inter, fonts-dejavu-core, \
qt6-translations-l10n, qt6-qpa-plugins")
# Without a Secret Service the LAN and cloud secrets are kept for the session only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
