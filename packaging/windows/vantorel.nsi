; The Windows installer: the application folder (STAGE) under Program Files for every user of the machine,
; a Start-menu entry, "Open with" for the video types the program reads, and an uninstaller listed in Apps
; & Features. The uninstaller takes the program away and leaves each user's settings and log (in their
; roaming application data) as they are. /S installs and uninstalls without a window.
;
;   packaging/windows/make-packages builds it (with the list of the staged files that the uninstaller removes):
;   makensis -DSTAGE=<folder> -DFILES=<files.nsh> -DICON=<vantorel.ico> -DVERSION=<x.y.z> -DOUTFILE=<exe> vantorel.nsi
; A 64-bit installer: it runs where the program runs, and writes the 64-bit registry and Program Files.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef STAGE
  !error "STAGE (the application folder to install) is not given"
!endif
!ifndef VERSION
  !error "VERSION is not given"
!endif
!ifndef FILES
  !error "FILES (the uninstaller's list of the staged files) is not given"
!endif
!ifndef ICON
  !error "ICON is not given"
!endif
!include "${FILES}"
!ifndef OUTFILE
  !define OUTFILE "Vantorel-${VERSION}-win64-setup.exe"
!endif

!define PRODUCT "Vantorel"
!define PUBLISHER "The Vantorel developers"
!define PROGRAM "vantorel.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorel"
!define APP_KEY "Software\Classes\Applications\${PROGRAM}"
!define PROGID "Vantorel.Video"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "x64.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The video types "Open with" offers the program for: the ones it reads.
!macro ForEachType MACRO
  !insertmacro ${MACRO} ".3gp"
  !insertmacro ${MACRO} ".3g2"
  !insertmacro ${MACRO} ".avi"
  !insertmacro ${MACRO} ".asf"
  !insertmacro ${MACRO} ".flv"
  !insertmacro ${MACRO} ".swf"
  !insertmacro ${MACRO} ".mov"
  !insertmacro ${MACRO} ".mp4"
  !insertmacro ${MACRO} ".m4v"
  !insertmacro ${MACRO} ".mpeg"
  !insertmacro ${MACRO} ".mpg"
  !insertmacro ${MACRO} ".rm"
  !insertmacro ${MACRO} ".rmvb"
  !insertmacro ${MACRO} ".vob"
  !insertmacro ${MACRO} ".wmv"
!macroend

; Offered, never made the default: the user's own choice of player stays.
!macro AddOpenWith EXT
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" "${EXT}" ""
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend
!macro RemoveOpenWith EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; The Start-menu entry is every user's, as the program is.
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Vantorel"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}"

  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Video (${PRODUCT})"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
  !insertmacro ForEachType AddOpenWith

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there, whatever else the chosen folder holds; the settings and logs of each
  ; user stay in their own folders.
  !insertmacro RemoveStagedFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro ForEachType RemoveOpenWith
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
