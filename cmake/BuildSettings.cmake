# Build settings of the backend and the app. They are compiled into the app;
# a JSON file named by TARVELION_BUILD_SETTINGS may override them at start.
set(TARVELION_DEFAULT_BACKEND_URL "http://127.0.0.1:8470" CACHE STRING "defaultBackendUrl")
set(TARVELION_SECOND_ORIGIN_URL "" CACHE STRING "secondOriginUrl")
set(TARVELION_THIRD_ORIGIN_URL "" CACHE STRING "thirdOriginUrl")
set(TARVELION_ORIGIN_PROBE_PATH "/api/ping" CACHE STRING "originProbePath")
set(TARVELION_DEVICE_REGISTER_PATH "/api/device/register/" CACHE STRING "deviceRegisterPath")
set(TARVELION_DEVICE_PLAYLISTS_PATH "/api/device/playlists/" CACHE STRING "devicePlaylistsPath")
set(TARVELION_PLAYLIST_SELECT_PATH "/api/device/playlist/select" CACHE STRING "playlistSelectPath")
set(TARVELION_PROVIDER_API_PATH "/player_api.php" CACHE STRING "providerApiPath")
set(TARVELION_RADIO_DIRECTORY_PATH "/api/radios" CACHE STRING "radioDirectoryPath")
set(TARVELION_UPLOAD_SITE_PATH "/upload" CACHE STRING "uploadSitePath")
set(TARVELION_REMOTE_THEME_PATH "/api/theme" CACHE STRING "remoteThemePath")
set(TARVELION_DEFAULT_API_PASSWORD "" CACHE STRING "defaultApiPassword")
set(TARVELION_PARENTAL_PIN_SALT "tarvelion.parental.v1" CACHE STRING "parentalPinSalt")
set(TARVELION_FLAG_IMAGE_HOST "flagcdn.com" CACHE STRING "flagImageHost")
set(TARVELION_DEFAULT_PIN "8142" CACHE STRING "defaultPin")

configure_file(${CMAKE_SOURCE_DIR}/core/build_settings_defaults.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings_defaults.h @ONLY)
