# scopedump's audio part (--audio): the board's audio measurement over the
# test signals' tone or a media file's audio. Included by the tool's
# CMakeLists and by the tests; defined once.
if(NOT TARGET scopedump_audio)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SCOPEDUMP_AUDIO_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
    libavformat libavcodec libavutil libswresample)
  add_library(scopedump_audio STATIC
    ${CMAKE_CURRENT_LIST_DIR}/audiodump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiofile.cpp)
  target_include_directories(scopedump_audio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(scopedump_audio PUBLIC felmar_audio PRIVATE zivereraz floatsamples PkgConfig::SCOPEDUMP_AUDIO_FFMPEG)
endif()
