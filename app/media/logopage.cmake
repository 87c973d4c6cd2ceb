# The Icon Conversion dialog: the drawing kit turning a picture into one
# logo kind. The logo editor and the logo page both open it.
kalumo_static_library(kalumo_logo_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CIconConvertDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/LogoPageStrings.cpp
  LIBS kalumo_logo_edit kalumo_shell_frame kalumo_shell_ui kalumo_platform_text kalumo_ui kalumo_gdi kalumo_platform_core)

# The logo page with its picture lists and the Icon Download dialog (and the
# editor's dialogs it opens), with
# their pictures embedded from resources/logopage.
kalumo_embed_bitmaps(KALUMO_LOGO_PAGE_BITMAPS_CPP OUT LogoPageBitmapData.cpp FUNCTION RegisterLogoPageBitmapData
  COMMENT "Embedding the logo page's pictures"
  PNGS
  185=${PROJECT_SOURCE_DIR}/resources/logopage/185_row_image.png
  211=${PROJECT_SOURCE_DIR}/resources/logopage/211_tool_bar.png)

kalumo_static_library(kalumo_logo_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CPictureList.cpp ${CMAKE_CURRENT_LIST_DIR}/CThumbnailLoader.cpp ${CMAKE_CURRENT_LIST_DIR}/CIconDownloadDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CLogoView.cpp ${CMAKE_CURRENT_LIST_DIR}/LogoPageBitmaps.cpp
          ${KALUMO_LOGO_PAGE_BITMAPS_CPP}
  LIBS kalumo_logo_convert kalumo_logo_dialogs kalumo_folder_page kalumo_phone_transfers
       kalumo_shell_frame kalumo_shell_ui kalumo_ui kalumo_gdi kalumo_platform_core)
