# `cpack -G DEB` in the build folder makes tessaphon_VERSION_ARCH.deb from
# the install rules, with the libraries' packages found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaphon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaphon")
set(CPACK_PACKAGE_CONTACT "Tessaphon developers <tessaphon@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "synthesiser that makes instrument samples for trackers and samplers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two wavetable oscillators with envelopes, a chain of filters and global\nmodifiers are rendered bit-exactly to 16-bit mono 44100 Hz samples, saved\nas WAVE, RAW or FastTracker XI. Includes tessaphon-render, which renders\ninstrument files without a window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
