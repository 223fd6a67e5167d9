# The Debian package, built by scripts/package.sh. Its runtime dependencies come from the
# libraries the programs link (dpkg-shlibdeps), so they follow the build, not a hand-kept list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr-studio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brenmoor Software")
set(KVR_PACKAGE_MAINTAINER "KVR Studio developers <kvrstudio@brenmoor.com>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KVR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
  "KVR Studio is for operators of self-recording oceanographic instruments
(current meters, sound-velocity, CTD and fluorometer probes) and their KVR
display and logging units. It uploads logs through an RS232 link, translates
binary logs into calibrated tab-separated files with salinity, density anomaly
and speed of sound, and shows data files in table and time-series windows,
whole deployments included. It exports data files as CF NetCDF or CSV.
The command-line companion kvr does the same without windows.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Arial falls back to its metric twin; the Manuals menu opens PDFs through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
