; The Windows installer (NSIS, 64-bit): noctivor.exe with its licence and
; README under Program Files, an entry in Windows' list of programs, and an
; uninstaller; /S installs and uninstalls silently. Built by
; scripts/package-windows.sh, which defines PROGRAM, SOURCE, VERSION and OUTFILE.
Unicode true
Target amd64-unicode
!include "x64.nsh"

Name "noctivor ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\noctivor"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
LicenseData "${SOURCE}/LICENSE"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\noctivor"

Section "noctivor"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  File "/oname=LICENSE.txt" "${SOURCE}/LICENSE"
  File "/oname=README.md" "${SOURCE}/README.md"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "noctivor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the noctivor developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$INSTDIR\noctivor.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
