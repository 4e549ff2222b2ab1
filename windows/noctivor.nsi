; The Windows installer (NSIS, 64-bit): noctivor.exe with its licence and
; README under Program Files, a Start menu entry, "Open with noctivor" for .cfg
; files (offered beside the file type's own program, never made the default),
; an entry in Windows' list of programs, and an uninstaller that takes all of
; it away again; /S installs and uninstalls silently. The program's icon (its
; screen) marks the installer, the Start menu entry, the file type and the
; list of programs' entry. Built by scripts/package-windows.sh, which defines
; PROGRAM, ICON, SOURCE, VERSION and OUTFILE.
Unicode true
Target amd64-unicode
!include "x64.nsh"

Name "noctivor ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\noctivor"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
LicenseData "${SOURCE}/LICENSE"
Icon "${ICON}"
UninstallIcon "${ICON}"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\noctivor"
!define APP_PATH_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\noctivor.exe"
; The program's own file type, which .cfg files only list among those they
; may be opened as: .cfg is a name many programs use for their settings.
!define PROGID "noctivor.PasswordFile"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define APPLICATION_KEY "Software\Classes\Applications\noctivor.exe"
!define CFG_KEY "Software\Classes\.cfg"
!define OPEN_COMMAND '"$INSTDIR\noctivor.exe" "%1"'
!define SHORTCUT "$SMPROGRAMS\noctivor.lnk"
; Explorer reads file types again after this (SHCNE_ASSOCCHANGED).
!define ASSOCIATIONS_CHANGED "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"

Section "noctivor"
  SetRegView 64
  ; For every user, as the files under Program Files are.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  File "/oname=LICENSE.txt" "${SOURCE}/LICENSE"
  File "/oname=README.md" "${SOURCE}/README.md"
  File "/oname=noctivor.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\noctivor.exe" "" "$INSTDIR\noctivor.ico" 0 SW_SHOWNORMAL "" \
    "Change the DUSKVEIL screen saver's password"

  WriteRegStr HKLM "${PROGID_KEY}" "" "DUSKVEIL password file"
  WriteRegStr HKLM "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\noctivor.ico"
  WriteRegStr HKLM "${PROGID_KEY}\shell\open" "" "Open with noctivor"
  WriteRegStr HKLM "${PROGID_KEY}\shell\open\command" "" '${OPEN_COMMAND}'
  WriteRegNone HKLM "${CFG_KEY}\OpenWithProgids" "${PROGID}"
  WriteRegStr HKLM "${APPLICATION_KEY}" "FriendlyAppName" "noctivor"
  WriteRegNone HKLM "${APPLICATION_KEY}\SupportedTypes" ".cfg"
  WriteRegStr HKLM "${APPLICATION_KEY}\shell\open\command" "" '${OPEN_COMMAND}'
  WriteRegStr HKLM "${APP_PATH_KEY}" "" "$INSTDIR\noctivor.exe"
  ${ASSOCIATIONS_CHANGED}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "noctivor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\noctivor.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the noctivor developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\noctivor.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\noctivor.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; Only our own entry of .cfg: its default program and the other programs
  ; listed stay, and the keys go only if nothing else is left in them.
  DeleteRegValue HKLM "${CFG_KEY}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "${CFG_KEY}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "${CFG_KEY}"
  DeleteRegKey HKLM "${PROGID_KEY}"
  DeleteRegKey HKLM "${APPLICATION_KEY}"
  DeleteRegKey HKLM "${APP_PATH_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${ASSOCIATIONS_CHANGED}
SectionEnd
