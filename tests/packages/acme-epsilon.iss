; An Inno Setup installer of the tests, 32-bit: it installs one file into
; {autopf}\Acme Epsilon (Program Files (x86) on 64-bit Windows), one registry
; value (HKLM\Software\Acme\Epsilon, 32-bit view) and its uninstaller,
; unins000.exe, with the usual entry ...\Uninstall\Acme Epsilon_is1.
; Started with /VERYSILENT /SUPPRESSMSGBOXES /NORESTART it installs without a
; window; without them its wizard comes up and waits for a click.
; Built by ISCC with /O<folder> /F<name>; payload.txt sits next to this file.
[Setup]
AppName=Acme Epsilon
AppVersion=1.0
AppPublisher=Acme
DefaultDirName={autopf}\Acme Epsilon
DisableProgramGroupPage=yes
PrivilegesRequired=admin
Uninstallable=yes
Compression=lzma2
SolidCompression=yes

[Files]
Source: "payload.txt"; DestDir: "{app}"; DestName: "readme.txt"

[Registry]
; Software\Acme goes on uninstall only when no other Acme package uses it.
Root: HKLM; Subkey: "Software\Acme"; Flags: uninsdeletekeyifempty
Root: HKLM; Subkey: "Software\Acme\Epsilon"; ValueType: string; ValueName: "Installed"; ValueData: "1"; Flags: uninsdeletekey
