; The per-user installer of Tagvane for Windows: no administrator rights, installs into
; %LOCALAPPDATA%\Programs\Tagvane, a Start-menu shortcut, and an entry under the user's
; "Apps". Silent with /S. Built by tools/make-windows-packages.sh, which defines VERSION,
; STAGE (the folder with the files) and OUTFILE.
; A 64-bit installer for the 64-bit program (and Wine without its 32-bit part runs it).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "StrFunc.nsh"
${UnStrStr}

!define PRODUCT "Tagvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tagvane"
!define SETTINGS_KEY "Software\quillfen\Tagvane"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tagvane"
Icon "${STAGE}\tagvane.ico"
UninstallIcon "${STAGE}\tagvane.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "quillfen"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tagvane"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\tagvane.exe"
  File "${STAGE}\tagvane-cli.exe"
  File "${STAGE}\readme.htm"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tagvane.lnk" "$INSTDIR\tagvane.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "quillfen"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tagvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The context-menu verb goes only when it starts this program.
  ; The extension's class: the user's own mapping first, then the merged view.
  ReadRegStr $0 HKCU "Software\Classes\.mp3" ""
  StrCmp $0 "" 0 +2
  ReadRegStr $0 HKCR ".mp3" ""
  StrCmp $0 "" verb_done
  ReadRegStr $1 HKCU "Software\Classes\$0\shell\Tagvane\command" ""
  ${UnStrStr} $2 $1 "$INSTDIR\tagvane.exe"
  StrCmp $2 "" verb_done
  DeleteRegKey HKCU "Software\Classes\$0\shell\Tagvane"
  verb_done:
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\quillfen"

  Delete "$SMPROGRAMS\Tagvane.lnk"
  Delete "$INSTDIR\tagvane.exe"
  Delete "$INSTDIR\tagvane-cli.exe"
  Delete "$INSTDIR\readme.htm"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
