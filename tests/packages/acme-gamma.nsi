; An NSIS installer of the tests: it installs one file, one registry value and
; its uninstall entry (HKLM ...\Uninstall\AcmeGamma). Started with /S it
; installs silently; without /S it shows its pages and waits for a click.
; Built by makensis with -DPAYLOAD=FILE -DOUTFILE=FILE.
Unicode true
Name "Acme Gamma"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Acme Gamma"
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\AcmeGamma"

Page directory
Page instfiles
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=readme.txt" "${PAYLOAD}"
  WriteRegStr HKLM "Software\Acme\Gamma" "Version" "1.0.0"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Acme Gamma"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "1.0.0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Acme Test"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "Software\Acme\Gamma"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
