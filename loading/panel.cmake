# korvex_loadingpanel: the Load panel and the interfaces it shares with its presenter.
add_library(korvex_loadingpanel STATIC
  LoadingViewIntf.h
  LoadingViewPresenterIntf.h
  Loading.cpp Loading.h
)
target_include_directories(korvex_loadingpanel PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(korvex_loadingpanel
  PUBLIC Qt6::Widgets
  PRIVATE korvex_resources korvex_devicelink)
