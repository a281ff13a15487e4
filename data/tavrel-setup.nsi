# The per-user installer of the Windows programs, built on Linux by NSIS's makensis
# (scripts/windows-build.sh dist):
#   makensis -DSTAGE=DIR -DOUTFILE=FILE -DVERSION=X.Y data/tavrel-setup.nsi
# STAGE holds what the zip holds (tavrel.exe, tavrel-cli.exe, README-Windows.md, NOTICES.txt,
# licenses\). It installs for the current user only, without administrator rights, into
# %LOCALAPPDATA%\Programs\Tavrel: Tavrel keeps its own files beside its executable, so its
# folder must be one the user can write. A Start-menu entry, an uninstaller registered under
# HKCU, and mod packs named *.tavmod open in tavrel.exe (a .zip pack is offered in "Open with"
# without taking .zip from the user's ZIP tool). Silent: setup.exe /S [/D=FOLDER], and
# uninstall.exe /S.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh

!macro Require NAME
  !ifndef ${NAME}
    !error "${NAME} missing: makensis -DSTAGE=DIR -DOUTFILE=FILE -DVERSION=X.Y tavrel-setup.nsi"
  !endif
!macroend
!insertmacro Require STAGE
!insertmacro Require OUTFILE
!insertmacro Require VERSION

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrel"
!define PACK_TYPE "Tavrel.ModPack"
!define PACK_EXTENSION ".tavmod"
# SHCNE_ASSOCCHANGED: Explorer reads the file types again.
!define NotifyAssociations "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"

Name "Tavrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tavrel ${VERSION}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tavrel.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
# The first language is the one shown where the system's is neither.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString PackTypeName ${LANG_SIMPCHINESE} "Tavrel 模组包"
LangString PackTypeName ${LANG_ENGLISH} "Tavrel mod pack"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Tavrel"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Tavrel setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Kelvane"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Kelvane"

Section "Tavrel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  CreateDirectory "$INSTDIR\Plugins"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tavrel.lnk" "$INSTDIR\tavrel.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kelvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  WriteRegStr HKCU "Software\Classes\${PACK_EXTENSION}" "" "${PACK_TYPE}"
  WriteRegStr HKCU "Software\Classes\${PACK_TYPE}" "" "$(PackTypeName)"
  WriteRegStr HKCU "Software\Classes\${PACK_TYPE}\DefaultIcon" "" "$INSTDIR\tavrel.exe,0"
  WriteRegStr HKCU "Software\Classes\${PACK_TYPE}\shell\open\command" "" '"$INSTDIR\tavrel.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.zip\OpenWithProgids" "${PACK_TYPE}" ""
  ${NotifyAssociations}
SectionEnd

# Removes what the installer put there. What Tavrel wrote into its folder (Tavrel.ini,
# temppacks\ with unsaved changes, originals\ with the game's own pictures, the user's
# plug-ins) stays, and so does the folder while it holds any of it.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\tavrel.exe"
  Delete "$INSTDIR\tavrel-cli.exe"
  Delete "$INSTDIR\README-Windows.md"
  Delete "$INSTDIR\NOTICES.txt"
  RMDir /r "$INSTDIR\licenses"
  RMDir "$INSTDIR\Plugins"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Tavrel.lnk"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Classes\${PACK_TYPE}"
  DeleteRegValue HKCU "Software\Classes\.zip\OpenWithProgids" "${PACK_TYPE}"
  # The extension only while it still names this program's type.
  ReadRegStr $0 HKCU "Software\Classes\${PACK_EXTENSION}" ""
  StrCmp $0 "${PACK_TYPE}" 0 +2
    DeleteRegKey HKCU "Software\Classes\${PACK_EXTENSION}"
  ${NotifyAssociations}
SectionEnd
